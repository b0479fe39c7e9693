#pragma once

#include "ui/dialogs/add_dialog_frame.h"
#include "ui/dialogs/dialog_texts.h"

// The "Add Subscriber" window: a new subscriber profile with its address, names, custom fields, the
// lists it subscribes to (active at once), its language and status. Only its width changes; the
// fields of the first two rows keep their proportions.
class WAddUserProfile : public zelt::ui::dialogs::AddDialogFrame
{
    Q_OBJECT

public:
    static WAddUserProfile &open();
    static WAddUserProfile *current();

    ZELT_WINDOW_TEXT(WAddUserProfile, SayTitle, "Add Subscriber")
    ZELT_WINDOW_TEXT(WAddUserProfile, SayStatusExistingRecord,
                     "There already exists a profile using the same e-mail address.")

    // The lists and languages from their tables (engine order, none chosen) and the three states.
    Q_INVOKABLE void LBRecordLists_Open();
    Q_INVOKABLE void PMRecordLanguage_Open();
    Q_INVOKABLE void PMRecordStatus_Open();
    Q_INVOKABLE void BBAddRecord_Action();

protected:
    bool formComplete() const override;
    void contentResized() override;

private:
    friend WAddUserProfile &zelt::ui::dialogs::showSingleInstance<WAddUserProfile>(QPointer<WAddUserProfile> &);
    WAddUserProfile();
};
