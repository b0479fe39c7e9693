#pragma once

#include "ui/dialogs/add_dialog_frame.h"
#include "ui/dialogs/dialog_texts.h"

// The "Add List" window: a new mailing list with its description, internal-list flag and the three
// remote-management options. Shown by the lists page's add button and the new-list command.
class WAddList : public zelt::ui::dialogs::AddDialogFrame
{
    Q_OBJECT

public:
    // The open window brought to the front, or a new one shown.
    static WAddList &open();
    // The open window, or nullptr.
    static WAddList *current();

    ZELT_WINDOW_TEXT(WAddList, SayTitle, "Add List")
    ZELT_WINDOW_TEXT(WAddList, SayStatusExistingRecord, "There already exists a mailing list using the same label.")

    // The internal-list switch: the three options are disabled while it is ticked, keeping their ticks.
    Q_INVOKABLE void CBInternalList_Action();
    Q_INVOKABLE void BBAddRecord_Action();

protected:
    bool formComplete() const override;

private:
    friend WAddList &zelt::ui::dialogs::showSingleInstance<WAddList>(QPointer<WAddList> &);
    WAddList();
};
