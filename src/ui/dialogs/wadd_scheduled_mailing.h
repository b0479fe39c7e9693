#pragma once

#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/mailing_dialog.h"

// The "Add Scheduled Mailing" window: a new scheduled mailing's date rule (a day of a month every
// year, or a number of days after subscription), its list and language, and its mailing, which a
// stored template can fill; the tasks save it as a template, validate its links or send a preview.
class WAddScheduledMailing : public zelt::ui::dialogs::MailingDialog
{
    Q_OBJECT

public:
    static WAddScheduledMailing &open();
    static WAddScheduledMailing *current();

    ZELT_WINDOW_TEXT(WAddScheduledMailing, SayTitle, "Add Scheduled Mailing")

    Q_INVOKABLE void BBAddRecord_Action();
    Q_INVOKABLE void BBTasks_Open();
    Q_INVOKABLE void BBTasks_Action();

    // The date rule: the three pop-ups fill themselves; a day beyond the chosen month's length is
    // clipped; each radio button enables its own line and clears the other's.
    Q_INVOKABLE void PMDay_Open();
    Q_INVOKABLE void PMDays_Open();
    Q_INVOKABLE void PMDay_Change();
    Q_INVOKABLE void PMMonth_Change();
    Q_INVOKABLE void RBAbsoluteDate_Action();
    Q_INVOKABLE void RBRelativeDate_Action();

    // The stored labels, filled when the window opens; choosing a template fills the form from it.
    Q_INVOKABLE void PMMailingTemplate_Open();
    Q_INVOKABLE void PMMailingLanguage_Open();
    Q_INVOKABLE void PMMailingList_Open();
    Q_INVOKABLE void PMMailingTemplate_Change();

    // The date rule as stored: "day.month" or the days after subscription.
    QString timeCode() const;

protected:
    bool formComplete() const override;

private:
    friend WAddScheduledMailing &zelt::ui::dialogs::showSingleInstance<WAddScheduledMailing>(
        QPointer<WAddScheduledMailing> &);
    WAddScheduledMailing();
    void clipDay();
};
