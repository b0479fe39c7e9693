/*
 * Builds the window from its own control rows followed by the shared mailing-editor rows. Its
 * pop-ups fill themselves on Open, either from one label table each or from a number range. The
 * two date radio buttons enable one rule's controls and clear the other's, and the day is clipped
 * to the month's length. formComplete checks that the list, language, subject, bodies and the
 * checked rule are all filled. BBAddRecord_Action turns the form into one row of "Redidaza"
 * through timeCode and packedAttachments, then passes the same values to scheduledMailingAdded.
 */
#include "ui/dialogs/wadd_scheduled_mailing.h"

#include "app/generic_dialogues.h"
#include "platform/log.h"
#include "storage/contents/page_rows.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/main_window_updates.h"
#include "ui/main/attachment_list.h"
#include "ui/main/save_as_template.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace sql = zelt::sql;
using zelt::storage::contents::LabelTable;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;
using zelt::ui::layout::TextGetter;

namespace {

// The single window; QPointer turns null once the window is destroyed, so current() then returns
// nullptr and open() builds a new one.
QPointer<WAddScheduledMailing> s_instance;

// Row order is month order: PMMonth row 0 is January, and timeCode adds 1 to the row index to get
// the month number.
const TextGetter kMonths[] = {&Say1::January, &Say1::February, &Say1::March,     &Say1::April,
                              &Say1::May,     &Say1::June,     &Say1::July,      &Say1::August,
                              &Say1::September, &Say1::October, &Say1::November, &Say1::December};

// clang-format off
const ControlRow kOwnRows[] = {
    {.name = "GB1", .kind = Kind::GroupBox, .in = "window", .left = 10, .top = 10, .width = 880, .height = 386, .locks = "LTRB", .tab = 0},
    {.name = "TFRecordSubject", .kind = Kind::TextField, .in = "GB1", .left = 353, .top = 43, .width = 118, .height = 22, .locks = "LTR", .tab = 7},
    {.name = "STRecordSubject", .kind = Kind::Label, .in = "GB1", .left = 353, .top = 22, .width = 118, .height = 20, .locks = "LTR", .tab = 6, .text = &SayProject::Subject},
    {.name = "STRelativeDate", .kind = Kind::Label, .in = "GB1", .left = 703, .top = 47, .width = 177, .height = 20, .locks = "TR", .tab = 14, .initial = Initial::Off, .text = &SayProject::DaysAfterSubscription},
    {.name = "PMMonth", .kind = Kind::PopupMenu, .in = "GB1", .left = 710, .top = 21, .width = 170, .height = 20, .locks = "TR", .tab = 11, .initial = Initial::Off, .events = "Change", .rows = kMonths},
    {.name = "STAbsoluteDate", .kind = Kind::Label, .in = "GB1", .left = 698, .top = 21, .width = 10, .height = 20, .locks = "TR", .tab = 10, .initial = Initial::Off, .text = "."},
    {.name = "PMDay", .kind = Kind::PopupMenu, .in = "GB1", .left = 628, .top = 21, .width = 65, .height = 20, .locks = "TR", .tab = 9, .initial = Initial::Off, .events = "Open,Change"},
    {.name = "PMDays", .kind = Kind::PopupMenu, .in = "GB1", .left = 628, .top = 47, .width = 65, .height = 20, .locks = "TR", .tab = 13, .initial = Initial::Off, .events = "Open"},
    {.name = "RBRelativeDate", .kind = Kind::RadioButton, .in = "GB1", .left = 484, .top = 48, .width = 142, .height = 20, .locks = "TR", .tab = 12, .text = &SayProject::RelativeDate, .events = "Action"},
    {.name = "RBAbsoluteDate", .kind = Kind::RadioButton, .in = "GB1", .left = 484, .top = 22, .width = 142, .height = 20, .locks = "TR", .tab = 8, .text = &SayProject::AbsoluteDate, .events = "Action"},
    {.name = "PMMailingTemplate", .kind = Kind::PopupMenu, .in = "GB1", .left = 20, .top = 42, .width = 100, .height = 20, .locks = "LT", .tab = 1, .events = "Open,Change"},
    {.name = "STMailingTemplate", .kind = Kind::Label, .in = "GB1", .left = 20, .top = 22, .width = 100, .height = 20, .locks = "LT", .tab = 0, .text = &SayProject::Template},
    {.name = "PMMailingLanguage", .kind = Kind::PopupMenu, .in = "GB1", .left = 132, .top = 42, .width = 100, .height = 20, .locks = "LT", .tab = 3, .events = "Open"},
    {.name = "STMailingLanguage", .kind = Kind::Label, .in = "GB1", .left = 132, .top = 22, .width = 100, .height = 20, .locks = "LT", .tab = 2, .text = &SayProject::Language},
    {.name = "STMailingList", .kind = Kind::Label, .in = "GB1", .left = 241, .top = 22, .width = 100, .height = 20, .locks = "LTR", .tab = 4, .text = &SayProject::MailingList},
    {.name = "PMMailingList", .kind = Kind::PopupMenu, .in = "GB1", .left = 241, .top = 42, .width = 100, .height = 20, .locks = "LT", .tab = 5, .events = "Open"},
};
// clang-format on

// Row indexes of the months shorter than 31 days, and of February.
constexpr int kFebruary = 1;
// The indexes are zero-based rows of kMonths: 1 February, 3 April, 5 June, 8 September, 10
// November. An index of -1, meaning no month chosen, is not short.
bool shortMonth(int month)
{
    return month == 1 || month == 3 || month == 5 || month == 8 || month == 10;
}

// Filling is no choice: the change handlers hear nothing of it, and no row is chosen.
void fillRows(QComboBox *popup, const QStringList &rows)
{
    const QSignalBlocker quiet(popup);
    popup->addItems(rows);
    // The blocker lives until the function returns, so this reset to no row is silent too.
    popup->setCurrentIndex(-1);
}

// Row n-1 holds the text n. With last 31, row 29 reads "30" and row 28 reads "29", which clipDay
// relies on.
void fillNumbers(QComboBox *popup, int last)
{
    QStringList rows;
    for (int n = 1; n <= last; ++n)
        rows.append(QString::number(n));
    fillRows(popup, rows);
}

// Fills a pop-up with a table's labels in engine order; a failed SELECT is logged and leaves it empty.
void fillLabels(QComboBox *popup, sql::Connection &connection, LabelTable table, const char *handler)
{
    const zelt::storage::contents::Labels labels = zelt::storage::contents::selectLabels(connection, table);
    if (!labels.ok) {
        // The entry reads "WAddScheduledMailing.<handler>: <error>", for example
        // "WAddScheduledMailing.PMMailingList.Open: …".
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WAddScheduledMailing.") + QLatin1String(handler) +
                            QStringLiteral(": ") + labels.error,
                        false);
        // On failure the pop-up keeps whatever rows it already had.
        return;
    }
    fillRows(popup, labels.labels);
}

} // namespace

// showSingleInstance is a friend so it can reach the private constructor; it updates s_instance
// through the reference.
WAddScheduledMailing &WAddScheduledMailing::open()
{
    return zelt::ui::dialogs::showSingleInstance(s_instance);
}

WAddScheduledMailing *WAddScheduledMailing::current()
{
    return s_instance.data();
}

// The third argument is the attachments folder key for this window, which attachmentsFolder() is
// used with later.
WAddScheduledMailing::WAddScheduledMailing()
    : MailingDialog(QStringLiteral("WAddScheduledMailing"), SayTitle(),
                    QStringLiteral("NewScheduledMailing/Attachments"))
{
    // Own rows come first. 15 is one past the highest tab value (14) in kOwnRows, just as the
    // template window passes 4 after its highest tab of 3.
    QList<ControlRow> rows(std::begin(kOwnRows), std::end(kOwnRows));
    rows += editorRows(15);
    buildMailingDialog(rows,
                       {QStringLiteral("PMDay"), QStringLiteral("PMMonth"), QStringLiteral("PMDays"),
                        QStringLiteral("PMMailingLanguage"), QStringLiteral("PMMailingList")},
                       zelt::ui::html::Editor::AddScheduledMailing);
}

// Both rules need the list, language, subject and a body; only the checked radio button's pop-ups
// count after that. Example: absolute date checked, day chosen, no month chosen gives false.
bool WAddScheduledMailing::formComplete() const
{
    // Index -1 is "no row chosen", which is where fillRows and the radio handlers leave a pop-up.
    auto chosen = [this](const char *popup) { return control<QComboBox>(QString::fromLatin1(popup))->currentIndex() >= 0; };
    if (!chosen("PMMailingLanguage") || !chosen("PMMailingList") || subject().isEmpty() || bodiesEmpty())
        return false;
    if (control<QRadioButton>(QStringLiteral("RBAbsoluteDate"))->isChecked())
        return chosen("PMDay") && chosen("PMMonth");
    if (control<QRadioButton>(QStringLiteral("RBRelativeDate"))->isChecked())
        return chosen("PMDays");
    // Neither radio button is checked yet, so no date rule has been chosen.
    return false;
}

// Example: day "29" with month row 1 gives "29.2"; the relative rule gives the PMDays text, such
// as "30".
QString WAddScheduledMailing::timeCode() const
{
    if (control<QRadioButton>(QStringLiteral("RBAbsoluteDate"))->isChecked())
        return control<QComboBox>(QStringLiteral("PMDay"))->currentText() + QLatin1Char('.') +
               QString::number(control<QComboBox>(QStringLiteral("PMMonth"))->currentIndex() + 1);
    return control<QComboBox>(QStringLiteral("PMDays"))->currentText();
}

void WAddScheduledMailing::PMDay_Open()
{
    fillNumbers(control<QComboBox>(QStringLiteral("PMDay")), 31);
}

void WAddScheduledMailing::PMDays_Open()
{
    fillNumbers(control<QComboBox>(QStringLiteral("PMDays")), 365);
}

void WAddScheduledMailing::clipDay()
{
    auto *day = control<QComboBox>(QStringLiteral("PMDay"));
    // With no month chosen this is -1, and neither test below matches, so nothing is clipped.
    const int month = control<QComboBox>(QStringLiteral("PMMonth"))->currentIndex();
    // Choosing the clipped day runs this again, which finds nothing more to clip.
    if (day->currentText() == QLatin1String("31") && shortMonth(month))
        day->setCurrentIndex(29);
    // This also catches a 31 that was just clipped to 30. February 31 becomes 30 in the nested
    // call, and that call clips it again to row 28 ("29"). When control returns here the text is
    // "29", so nothing more changes.
    if (day->currentText() == QLatin1String("30") && month == kFebruary)
        day->setCurrentIndex(28);
}

// Both changes run the same clip, so choosing the day before or after the month ends with the same
// valid day.
void WAddScheduledMailing::PMDay_Change()
{
    clipDay();
}

void WAddScheduledMailing::PMMonth_Change()
{
    clipDay();
}

// The guard lets only the button that became checked do the work.
void WAddScheduledMailing::RBAbsoluteDate_Action()
{
    if (!control<QRadioButton>(QStringLiteral("RBAbsoluteDate"))->isChecked())
        return;
    for (const char *name : {"PMDay", "PMMonth", "STAbsoluteDate"})
        control(QString::fromLatin1(name))->setEnabled(true);
    auto *days = control<QComboBox>(QStringLiteral("PMDays"));
    // Clearing the day count means switching back to the relative rule needs a fresh choice.
    days->setCurrentIndex(-1);
    days->setEnabled(false);
    control(QStringLiteral("STRelativeDate"))->setEnabled(false);
}

void WAddScheduledMailing::RBRelativeDate_Action()
{
    if (!control<QRadioButton>(QStringLiteral("RBRelativeDate"))->isChecked())
        return;
    for (const char *name : {"PMDays", "STRelativeDate"})
        control(QString::fromLatin1(name))->setEnabled(true);
    // Clearing these emits their change signals, but clipDay then sees no day or no month and does
    // nothing.
    for (const char *name : {"PMDay", "PMMonth"}) {
        auto *popup = control<QComboBox>(QString::fromLatin1(name));
        popup->setCurrentIndex(-1);
        popup->setEnabled(false);
    }
    control(QStringLiteral("STAbsoluteDate"))->setEnabled(false);
}

void WAddScheduledMailing::PMMailingTemplate_Open()
{
    fillLabels(control<QComboBox>(QStringLiteral("PMMailingTemplate")), App::DBMailingTemplates(),
               LabelTable::Templates, "PMMailingTemplate.Open");
}

void WAddScheduledMailing::PMMailingLanguage_Open()
{
    fillLabels(control<QComboBox>(QStringLiteral("PMMailingLanguage")), App::DBMailingLanguages(),
               LabelTable::Languages, "PMMailingLanguage.Open");
}

void WAddScheduledMailing::PMMailingList_Open()
{
    fillLabels(control<QComboBox>(QStringLiteral("PMMailingList")), App::DBMailingLists(), LabelTable::Lists,
               "PMMailingList.Open");
}

// Resetting the pop-up to -1 at the points below calls this handler again, and this test ends that
// nested call.
void WAddScheduledMailing::PMMailingTemplate_Change()
{
    auto *chosen = control<QComboBox>(QStringLiteral("PMMailingTemplate"));
    if (chosen->currentIndex() < 0)
        return;
    // The question is asked only when the form already has a subject or body. "2" is the second
    // button, Cancel.
    if ((!subject().isEmpty() || !bodyText().isEmpty() || !bodyHtml().isEmpty()) &&
        WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowConfirmOverwriteFormHeadline(),
                                          SayProject::WindowConfirmOverwriteFormMessage(),
                                          SayProject::ButtonConfirmProceed(), Say1::Cancel()) == QLatin1String("2")) {
        // Going back to no row lets the same template be chosen again, because an unchanged index
        // sends no change.
        chosen->setCurrentIndex(-1);
        return;
    }
    // The template is read and unpacked first: a row that is gone, a failed SELECT or a damaged volume
    // changes nothing in the form.
    QString error;
    // The loader is built on the form's attachment list box and folder. It returns nullopt on
    // failure, and an empty error then means the row was not found.
    const std::optional<zelt::storage::contents::MailingTexts> texts =
        zelt::ui::AttachmentList(control<zelt::ui::ListBox>(QStringLiteral("LBAttachments")), attachmentsFolder(), this)
            .loadTemplate(App::DBMailingTemplates(), chosen->currentText(), &error);
    if (!texts) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WAddScheduledMailing.PMMailingTemplate.Change: ") +
                            (error.isEmpty() ? QStringLiteral("The template \"") + chosen->currentText() +
                                                   QStringLiteral("\" is no longer stored.")
                                             : error),
                        false);
        chosen->setCurrentIndex(-1);
        return;
    }
    // The HTML body goes into a plain-text editor, so it is shown as source.
    control<QLineEdit>(QStringLiteral("TFRecordSubject"))->setText(texts->subject);
    control<QPlainTextEdit>(QStringLiteral("TAMessageBodyText"))->setPlainText(texts->text);
    control<QPlainTextEdit>(QStringLiteral("TAMessageBodyHTML"))->setPlainText(texts->html);
    editEffect();
}

// Row order fixes menuValue: 0 save as template, 1 validate links, 2 send preview.
void WAddScheduledMailing::BBTasks_Open()
{
    auto *tasks = control<zelt::ui::MenuButton>(QStringLiteral("BBTasks"));
    tasks->addRow(SayProject::SaveMailingAsTemplate());
    tasks->addRow(SayProject::ValidateLinks());
    tasks->addRow(SayProject::SendPreview());
}

void WAddScheduledMailing::BBTasks_Action()
{
    auto *tasks = control<zelt::ui::MenuButton>(QStringLiteral("BBTasks"));
    // repaint() paints straight away, so the disabled button shows before the task runs in this
    // same call.
    tasks->setEnabled(false);
    tasks->repaint();
    if (tasks->menuValue() == 0) {
        const std::optional<QString> saved = Databases::SaveMailingAsTemplate(
            {subject(), bodyText(), bodyHtml(), attachmentsFolder()}, control<QLabel>(QStringLiteral("STStatus")));
        // Only a returned label produces the status line; nullopt leaves the status as
        // SaveMailingAsTemplate left it.
        if (saved)
            setStatus(SayProject::StatusTemplateAdded() + QLatin1Char(' ') + *saved,
                      zelt::ui::dialogs::kStatusInformation);
    } else if (tasks->menuValue() == 1) {
        runValidateLinks();
    } else if (tasks->menuValue() == 2) {
        runSendPreview();
    }
    // Re-enabled after every branch, including a menuValue outside 0 to 2.
    tasks->setEnabled(true);
}

void WAddScheduledMailing::BBAddRecord_Action()
{
    beginAdd();
    const QString rule = timeCode();
    // Taken once so AdditionDate and UpdateDate hold the same time.
    const QString now = zelt::ui::dialogs::sqlNow();
    // These values are used both for the record and for the main-window update after a successful
    // insert.
    const zelt::storage::contents::SchedulerRowValues values{
        Databases::CreateIdentifierField(), rule,
        control<QComboBox>(QStringLiteral("PMMailingList"))->currentText(),
        control<QComboBox>(QStringLiteral("PMMailingLanguage"))->currentText(), subject(), hasAttachments()};
    sql::Record record{{QStringLiteral("Identifier"), values.identifier}};
    record.set(QStringLiteral("TimeCode"), rule)
        .set(QStringLiteral("Language"), values.language)
        .set(QStringLiteral("TargetList"), values.targetList)
        .set(QStringLiteral("Subject"), values.subject)
        .set(QStringLiteral("MessageBodyText"), bodyText())
        .set(QStringLiteral("MessageBodyHTML"), bodyHtml());
    // If packing fails, no row is written and finishAdd is not reached.
    const std::optional<QVariant> attachments = packedAttachments();
    if (!attachments)
        return;
    record.set(QStringLiteral("Attachments"), *attachments)
        .set(QStringLiteral("AdditionDate"), now)
        .set(QStringLiteral("UpdateDate"), now);
    if (!insertRecord(App::DBScheduler(), QStringLiteral("Redidaza"), record))
        return;
    // The main window hears of the mailing only after the insert has succeeded.
    zelt::ui::dialogs::scheduledMailingAdded(values);
    finishAdd();
}
