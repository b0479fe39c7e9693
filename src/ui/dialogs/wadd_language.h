#pragma once

#include "ui/dialogs/add_dialog_frame.h"
#include "ui/dialogs/dialog_texts.h"

// The "Add Language" window: a new language's label and its five system mails (opt-in confirmation,
// welcome, opt-out confirmation, goodbye, error notification), one page each, every mail field with
// its command-tag menu; the tasks validate the shown mail's links or send it as a preview.
class WAddLanguage : public zelt::ui::dialogs::AddDialogFrame
{
    Q_OBJECT

public:
    static WAddLanguage &open();
    static WAddLanguage *current();

    ZELT_WINDOW_TEXT(WAddLanguage, SayTitle, "Add Language")
    ZELT_WINDOW_TEXT(WAddLanguage, SayStatusExistingRecord, "There already exists a language using the same label.")

    Q_INVOKABLE void BBAddRecord_Action();
    // The tasks menu: link validation and the send preview of the shown page.
    Q_INVOKABLE void BBTasks_Open();
    Q_INVOKABLE void BBTasks_Action();

protected:
    bool formComplete() const override;
    QStringList switchedButtons() const override;

private:
    friend WAddLanguage &zelt::ui::dialogs::showSingleInstance<WAddLanguage>(QPointer<WAddLanguage> &);
    WAddLanguage();
    // The subject field and body area of the page shown.
    QString shownSubject() const;
    QString shownBody() const;
};
