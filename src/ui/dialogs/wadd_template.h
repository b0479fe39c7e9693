#pragma once

#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/mailing_dialog.h"

// The "Add Template" window: a new template's label, default subject, text and HTML bodies and
// attached files; the tasks validate its links or send it as a preview.
class WAddTemplate : public zelt::ui::dialogs::MailingDialog
{
    Q_OBJECT

public:
    static WAddTemplate &open();
    static WAddTemplate *current();

    ZELT_WINDOW_TEXT(WAddTemplate, SayTitle, "Add Template")
    ZELT_WINDOW_TEXT(WAddTemplate, SayStatusExistingRecord, "There already exists a template using the same label.")

    Q_INVOKABLE void BBAddRecord_Action();
    // The tasks menu: link validation and the send preview.
    Q_INVOKABLE void BBTasks_Open();
    Q_INVOKABLE void BBTasks_Action();

protected:
    bool formComplete() const override;

private:
    friend WAddTemplate &zelt::ui::dialogs::showSingleInstance<WAddTemplate>(QPointer<WAddTemplate> &);
    WAddTemplate();
    QString label() const;
};
