// The record forms' handlers that deletion, loading and saving rely on: the delete buttons and the
// Delete and Backspace keys of the record lists, the Save buttons, the change handlers' unsaved mark,
// the pop-ups' rows and the controls that follow a tick or a choice.

#include "texts/composition.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/pages/page_languages.h"
#include "ui/main/pages/page_mail_archive.h"
#include "ui/main/pages/page_mailing_lists.h"
#include "ui/main/pages/page_scheduler.h"
#include "ui/main/pages/page_templates.h"
#include "ui/main/pages/page_user_profiles.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_load.h"
#include "ui/main/record_page_pattern.h"
#include "ui/main/record_update.h"

#include <QAbstractButton>
#include <QComboBox>

namespace zelt::ui {

namespace {

// Fills a pop-up with rows and chooses none; its change handler does not hear of the filling.
void fillPopup(const MainWindowParts &window, const char *name, const QStringList &rows)
{
    // A missing control leaves nothing to fill, so the call does nothing.
    auto *popup = window.control<QComboBox>(QString::fromLatin1(name));
    if (!popup)
        return;
    // blockSignals returns the earlier state, and that state is restored below instead of
    // switching signals back on, so a caller that had already blocked them keeps them blocked.
    const bool blocked = popup->blockSignals(true);
    popup->clear();
    popup->addItems(rows);
    // Index -1 leaves no row chosen, so a freshly filled pop-up shows no value until the user
    // picks one.
    popup->setCurrentIndex(-1);
    popup->blockSignals(blocked);
}

// Rows "1" to last as text. For example, 31 gives "1" to "31", and each row's index is one less
// than its number. A last below 1 gives no rows.
QStringList numbers(int last)
{
    QStringList rows;
    for (int number = 1; number <= last; ++number)
        rows.append(QString::number(number));
    return rows;
}

// Switches each named control on or off; names with no control on the window are skipped.
void enable(const MainWindowParts &window, std::initializer_list<const char *> names, bool enabled)
{
    for (const char *name : names) {
        if (QWidget *control = window.control(QString::fromLatin1(name)))
            control->setEnabled(enabled);
    }
}

// Clears a pop-up's choice without refilling it; unlike fillPopup, it does not block the pop-up's
// signals.
void chooseNone(const MainWindowParts &window, const char *name)
{
    if (auto *popup = window.control<QComboBox>(QString::fromLatin1(name)))
        popup->setCurrentIndex(-1);
}

} // namespace

// ---- Page 3

void PageUserProfiles::Tab3BBDeleteRecords_Action()
{
    // The button only starts the databases routine, which does the deletion.
    Databases::TabUserProfilesDeleteRecords();
}

void PageUserProfiles::Tab3PMRecordStatus_Open()
{
    // Refilled on each opening from the composed status texts, so the row chosen before is no
    // longer shown.
    fillPopup(window(), "Tab3PMRecordStatus", texts::profileStatusEntries());
}

// Each line below expands to one handler that calls markUnsaved with the TabUserProfiles key and
// the page-3 sign, so every field and pop-up change on the profile form ends the same way.
#define ZELT_PROFILE_FORM_CHANGE(handler)                                                                     \
    void PageUserProfiles::handler() { markUnsaved("TabUserProfiles", "Tab3CSignForm"); }
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordEMail_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordSalutation_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordFirstName_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordLastName_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordCustom1_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordCustom2_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordCustom3_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordCustom4_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordCustom5_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3TFRecordCustom6_TextChange)
ZELT_PROFILE_FORM_CHANGE(Tab3PMRecordLanguage_Change)
ZELT_PROFILE_FORM_CHANGE(Tab3PMRecordStatus_Change)
#undef ZELT_PROFILE_FORM_CHANGE

bool PageUserProfiles::Tab3LBRecordLists_CellClick(int, int, int, int)
{
    // A change in the profile's list memberships counts as an unsaved edit, like a field change.
    markUnsaved("TabUserProfiles", "Tab3CSignForm");
    return false; // the click selects or deselects the row as usual
}

// ---- Page 4

void PageMailingLists::Tab4BBDeleteRecord_Action()
{
    // The same delete routine that the page's record values hand to the shared record code.
    Databases::TabListsDeleteRecord();
}

void PageMailingLists::Tab4CBInternalList_Action()
{
    // A missing checkbox counts as unticked, so the three options stay enabled.
    const auto *internal = window().control<QAbstractButton>(QStringLiteral("Tab4CBInternalList"));
    // Ticking the internal-list box disables the three mailing options, and unticking it enables
    // them again; their own ticks are left as they are.
    enable(window(), {"Tab4CBOptionsSendWelcome", "Tab4CBOptionsSendGoodbye", "Tab4CBOptionsRequireOptOut"},
           !(internal && internal->isChecked()));
    markUnsaved("TabLists", "Tab4CSignForm");
}

// The same pattern for page 4, under the TabLists key and the page-4 sign; the internal-list
// handler above adds its own enabling before the same mark.
#define ZELT_LIST_FORM_CHANGE(handler)                                                                        \
    void PageMailingLists::handler() { markUnsaved("TabLists", "Tab4CSignForm"); }
ZELT_LIST_FORM_CHANGE(Tab4TFRecordLabel_TextChange)
ZELT_LIST_FORM_CHANGE(Tab4TAListDescription_TextChange)
ZELT_LIST_FORM_CHANGE(Tab4CBOptionsSendWelcome_Action)
ZELT_LIST_FORM_CHANGE(Tab4CBOptionsSendGoodbye_Action)
ZELT_LIST_FORM_CHANGE(Tab4CBOptionsRequireOptOut_Action)
#undef ZELT_LIST_FORM_CHANGE

// ---- Page 5

void PageMailArchive::Tab5BBDeleteRecords_Action()
{
    Databases::TabArchiveDeleteRecords();
}


// ---- Page 6

void PageLanguages::Tab6BBDeleteRecord_Action()
{
    Databases::TabLanguagesDeleteRecord();
}

// Page 6's text changes, each marking the TabLanguages form unsaved.
#define ZELT_LANGUAGE_FORM_CHANGE(handler)                                                                    \
    void PageLanguages::handler() { markUnsaved("TabLanguages", "Tab6CSignForm"); }
ZELT_LANGUAGE_FORM_CHANGE(Tab6TFRecordLabel_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TFRecordOptInConfirmationSubject_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TARecordOptInConfirmationBody_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TFRecordWelcomeSubject_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TARecordWelcomeBody_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TFRecordOptOutConfirmationSubject_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TARecordOptOutConfirmationBody_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TFRecordGoodbyeSubject_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TARecordGoodbyeBody_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TFRecordErrorNotificationSubject_TextChange)
ZELT_LANGUAGE_FORM_CHANGE(Tab6TARecordErrorNotificationBody_TextChange)
#undef ZELT_LANGUAGE_FORM_CHANGE

// ---- Page 7

void PageTemplates::Tab7BBDeleteRecord_Action()
{
    Databases::TabTemplatesDeleteRecord();
}


// Page 7's fields mark the TabTemplates form unsaved.
#define ZELT_TEMPLATE_FORM_CHANGE(handler)                                                                    \
    void PageTemplates::handler() { markUnsaved("TabTemplates", "Tab7CSignForm"); }
ZELT_TEMPLATE_FORM_CHANGE(Tab7TFRecordLabel_TextChange)
ZELT_TEMPLATE_FORM_CHANGE(Tab7TFRecordSubject_TextChange)
ZELT_TEMPLATE_FORM_CHANGE(Tab7TAMessageBodyText_TextChange)
ZELT_TEMPLATE_FORM_CHANGE(Tab7TAMessageBodyHTML_TextChange)
#undef ZELT_TEMPLATE_FORM_CHANGE

// ---- Page 8

void PageScheduler::Tab8BBDeleteRecord_Action()
{
    Databases::TabSchedulerDeleteRecord();
}


void PageScheduler::Tab8PMDay_Open()
{
    // Days 1 to 31 are offered for every month; correctDay pulls the day back when the chosen
    // month is shorter.
    fillPopup(window(), "Tab8PMDay", numbers(31));
}

void PageScheduler::Tab8PMMonth_Open()
{
    // January comes first, so a month's row index is its number minus one, which correctDay relies
    // on.
    fillPopup(window(), "Tab8PMMonth",
              {Say1::January(), Say1::February(), Say1::March(), Say1::April(), Say1::May(), Say1::June(),
               Say1::July(), Say1::August(), Say1::September(), Say1::October(), Say1::November(),
               Say1::December()});
}

void PageScheduler::Tab8PMDays_Open()
{
    // Choices 1 to 365 for the relative date.
    fillPopup(window(), "Tab8PMDays", numbers(365));
}

void PageScheduler::Tab8RBAbsoluteDate_Action()
{
    const auto *absolute = window().control<QAbstractButton>(QStringLiteral("Tab8RBAbsoluteDate"));
    // Does nothing unless this button is ticked, so the absolute controls are switched on only
    // while absolute dating is chosen.
    if (!absolute || !absolute->isChecked())
        return;
    enable(window(), {"Tab8PMDay", "Tab8PMMonth", "Tab8STAbsoluteDate"}, true);
    // The relative choice is cleared before its pop-up is disabled, so the disabled pop-up shows
    // no leftover value.
    chooseNone(window(), "Tab8PMDays");
    enable(window(), {"Tab8PMDays", "Tab8STRelativeDate"}, false);
}

void PageScheduler::Tab8RBRelativeDate_Action()
{
    const auto *relative = window().control<QAbstractButton>(QStringLiteral("Tab8RBRelativeDate"));
    if (!relative || !relative->isChecked())
        return;
    enable(window(), {"Tab8PMDays", "Tab8STRelativeDate"}, true);
    // Both absolute pop-ups lose their choice before they are disabled, mirroring the absolute
    // handler.
    chooseNone(window(), "Tab8PMDay");
    chooseNone(window(), "Tab8PMMonth");
    enable(window(), {"Tab8PMDay", "Tab8PMMonth", "Tab8STAbsoluteDate"}, false);
}

// A day the chosen month does not have becomes its last day (the 29th for February).
void PageScheduler::correctDay() const
{
    if (Databases::RecordLoadRunning())
        return; // a loaded record shows its stored date
    auto *day = window().control<QComboBox>(QStringLiteral("Tab8PMDay"));
    const auto *month = window().control<QComboBox>(QStringLiteral("Tab8PMMonth"));
    if (!day || !month)
        return;
    // Rows follow the month list: 1 is February, 3 April, 5 June, 8 September and 10 November. An
    // unchosen month (-1) matches none of them.
    const int monthRow = month->currentIndex();
    // Day row 29 holds "30", so 31 in April becomes 30.
    if (day->currentText() == QLatin1String("31") &&
        (monthRow == 1 || monthRow == 3 || monthRow == 5 || monthRow == 8 || monthRow == 10))
        day->setCurrentIndex(29);
    // This runs after the step above, so 31 in February first becomes 30 there and then row 28,
    // the 29th, here.
    if (day->currentText() == QLatin1String("30") && monthRow == 1)
        day->setCurrentIndex(28);
}

void PageScheduler::Tab8PMDay_Change()
{
    // A day change can be pulled back to the month's last day, just as a month change can below.
    correctDay();
    markUnsaved("TabScheduler", "Tab8CSignForm");
}

void PageScheduler::Tab8PMMonth_Change()
{
    correctDay();
    markUnsaved("TabScheduler", "Tab8CSignForm");
}

#define ZELT_SCHEDULER_FORM_CHANGE(handler)                                                                   \
    void PageScheduler::handler() { markUnsaved("TabScheduler", "Tab8CSignForm"); }
ZELT_SCHEDULER_FORM_CHANGE(Tab8TFRecordSubject_TextChange)
ZELT_SCHEDULER_FORM_CHANGE(Tab8TAMessageBodyText_TextChange)
ZELT_SCHEDULER_FORM_CHANGE(Tab8TAMessageBodyHTML_TextChange)
ZELT_SCHEDULER_FORM_CHANGE(Tab8PMMailingLanguage_Change)
ZELT_SCHEDULER_FORM_CHANGE(Tab8PMMailingList_Change)
ZELT_SCHEDULER_FORM_CHANGE(Tab8PMDays_Change)
#undef ZELT_SCHEDULER_FORM_CHANGE

} // namespace zelt::ui
