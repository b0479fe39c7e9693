/*
 * The Add Language window: a label field plus five tab pages of system-mail subjects and bodies,
 * built from the static row table kRows. Every mail field gets a command-tag menu. mailFields()
 * fixes a single order, subject then body for each page, and three things rely on it: shownSubject
 * and shownBody (entries 2p and 2p+1) and the column mapping in kColumns. Save runs in a fixed
 * order. It appends any missing confirmation link, asks before keeping those edits, checks the
 * label's form and uniqueness, inserts a row into Languages, then reports the new language and
 * finishes.
 */
#include "ui/dialogs/wadd_language.h"

#include "app/generic_dialogues.h"
#include "platform/regex.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/key_rules.h"
#include "ui/main/mail_tasks.h"
#include "ui/dialogs/main_window_updates.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace sql = zelt::sql;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;
using zelt::ui::layout::TextGetter;

namespace {

// Tracks the open window. A QPointer turns null once its window is destroyed, so current() then
// returns nullptr.
QPointer<WAddLanguage> s_instance;

// Titles of the five TPSystemMails pages. Their order matches the rows placed on "TPSystemMails
// page 1" to "page 5".
const TextGetter kPages[] = {&SayProject::TabOptInConfirmationMail, &SayProject::TabWelcomeMail,
                             &SayProject::TabOptOutConfirmationMail, &SayProject::TabGoodbyeMail,
                             &SayProject::TabErrorNotification};

// The four helpers give every page the same geometry and the same tab order 0 to 3 (subject label,
// subject field, body label, body area). Pages differ only in names, page and texts.
constexpr ControlRow subjectLabel(const char *name, const char *page, TextGetter text)
{
    return {.name = name, .kind = Kind::Label, .in = page, .left = 30, .top = 116, .width = 840, .height = 20, .locks = "LT", .tab = 0, .text = text};
}
constexpr ControlRow subjectField(const char *name, const char *page)
{
    return {.name = name, .kind = Kind::TextField, .in = page, .left = 30, .top = 137, .width = 840, .height = 22, .locks = "LR", .tab = 1};
}
constexpr ControlRow bodyLabel(const char *name, const char *page, TextGetter text)
{
    return {.name = name, .kind = Kind::Label, .in = page, .left = 30, .top = 171, .width = 840, .height = 20, .locks = "LT", .tab = 2, .text = text};
}
// The optional initial text fills a body in advance. Both confirmation bodies start with their
// link tag, so an untouched form already passes the tag check in BBAddRecord_Action.
constexpr ControlRow bodyArea(const char *name, const char *page, const char *initial = nullptr)
{
    ControlRow row{.name = name, .kind = Kind::TextArea, .in = page, .left = 30, .top = 192, .width = 840, .height = 173, .locks = "LTRB", .tab = 3};
    // Without initial, row.text keeps its default and the area starts empty.
    if (initial)
        row.text = initial;
    return row;
}

// clang-format off
const ControlRow kRows[] = {
    {.name = "GB1", .kind = Kind::GroupBox, .in = "window", .left = 10, .top = 11, .width = 880, .height = 415, .locks = "LTRB", .tab = 0},
    {.name = "STRecordLabel", .kind = Kind::Label, .in = "GB1", .left = 20, .top = 23, .width = 420, .height = 20, .locks = "LT", .tab = 0, .text = &SayProject::LanguageLabel},
    {.name = "STRecordLabelNotes", .kind = Kind::Label, .in = "STRecordLabel", .left = 190, .top = 23, .width = 240, .height = 20, .locks = "LT", .tab = 0, .text = &SayProject::AllowedCharsAZaz09, .textSize = 11, .textAlign = 2, .textColor = 0xFF606060},
    {.name = "TFRecordLabel", .kind = Kind::TextField, .in = "GB1", .left = 20, .top = 44, .width = 420, .height = 22, .locks = "LT", .tab = 1},
    {.name = "TPSystemMails", .kind = Kind::TabPanel, .in = "GB1", .left = 20, .top = 76, .width = 860, .height = 299, .locks = "LTRB", .tab = 2, .rows = kPages},
    subjectLabel("STRecordOptInConfirmationSubject", "TPSystemMails page 1", &SayProject::OptInConfirmationSubject),
    subjectField("TFRecordOptInConfirmationSubject", "TPSystemMails page 1"),
    bodyLabel("STRecordOptInConfirmationBody", "TPSystemMails page 1", &SayProject::OptInConfirmationMailBody),
    bodyArea("TARecordOptInConfirmationBody", "TPSystemMails page 1", "<.OptInConfirmationLink>"),
    subjectLabel("STRecordWelcomeSubject", "TPSystemMails page 2", &SayProject::WelcomeMailSubject),
    subjectField("TFRecordWelcomeSubject", "TPSystemMails page 2"),
    bodyLabel("STRecordWelcomeBody", "TPSystemMails page 2", &SayProject::WelcomeMailBody),
    bodyArea("TARecordWelcomeBody", "TPSystemMails page 2"),
    subjectLabel("STRecordOptOutConfirmationSubject", "TPSystemMails page 3", &SayProject::OptOutConfirmationSubject),
    subjectField("TFRecordOptOutConfirmationSubject", "TPSystemMails page 3"),
    bodyLabel("STRecordOptOutConfirmationBody", "TPSystemMails page 3", &SayProject::OptOutConfirmationMailBody),
    bodyArea("TARecordOptOutConfirmationBody", "TPSystemMails page 3", "<.OptOutConfirmationLink>"),
    subjectLabel("STRecordGoodbyeSubject", "TPSystemMails page 4", &SayProject::GoodbyeMailSubject),
    subjectField("TFRecordGoodbyeSubject", "TPSystemMails page 4"),
    bodyLabel("STRecordGoodbyeBody", "TPSystemMails page 4", &SayProject::GoodbyeMailBody),
    bodyArea("TARecordGoodbyeBody", "TPSystemMails page 4"),
    subjectLabel("STErrorNotificationSubject", "TPSystemMails page 5", &SayProject::ErrorNotificationSubject),
    subjectField("TFRecordErrorNotificationSubject", "TPSystemMails page 5"),
    bodyLabel("STRecordErrorNotificationBody", "TPSystemMails page 5", &SayProject::ErrorNotificationBody),
    bodyArea("TARecordErrorNotificationBody", "TPSystemMails page 5"),
    {.name = "BBTasks", .kind = Kind::BevelButton, .in = "GB1", .left = 546, .top = 387, .width = 30, .height = 22, .locks = "RB", .tab = 3, .initial = Initial::Off, .text = "...", .events = "Open,Action", .hasMenu = true},
    {.name = "BBAddRecord", .kind = Kind::BevelButton, .in = "GB1", .left = 588, .top = 387, .width = 140, .height = 22, .locks = "RB", .tab = 4, .initial = Initial::Off, .text = &Say1::Save, .events = "Action", .bold = true},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "GB1", .left = 740, .top = 387, .width = 140, .height = 22, .locks = "RB", .tab = 5, .text = &Say1::Cancel, .events = "Action"},
    {.name = "CSignForm", .kind = Kind::Canvas, .in = "GB1", .left = 492, .top = 387, .width = 42, .height = 22, .locks = "RB", .tab = 6, .events = "Paint", .tabStop = false},
    {.name = "STStatus", .kind = Kind::Label, .in = "GB1", .left = 30, .top = 387, .width = 450, .height = 20, .locks = "LRB", .tab = 7, .textSize = 11, .textAlign = 2},
};
// clang-format on

// The language form's fields and menus, except that here the opt-out confirmation's subject does not
// offer the errors found either.
const QList<zelt::ui::SystemMailField> &mailFields()
{
    // Built once, on the first call, as a copy of the shared systemMailFields list. The contains
    // check stops 28 from being added twice if the shared entry already leaves it out.
    static const QList<zelt::ui::SystemMailField> fields = [] {
        QList<zelt::ui::SystemMailField> own = zelt::ui::systemMailFields();
        for (zelt::ui::SystemMailField &field : own) {
            if (qstrcmp(field.name, "TFRecordOptOutConfirmationSubject") == 0 && !field.leftOut.contains(28))
                field.leftOut.append(28);
        }
        return own;
    }();
    return fields;
}

// Reads a line edit or a plain-text area. Any other widget, or nullptr (qobject_cast passes it
// through), gives an empty string, so a missing control counts as an empty field.
QString fieldText(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (const auto *area = qobject_cast<const QPlainTextEdit *>(field))
        return area->toPlainText();
    return QString();
}

} // namespace

WAddLanguage &WAddLanguage::open()
{
    return zelt::ui::dialogs::showSingleInstance(s_instance);
}

WAddLanguage *WAddLanguage::current()
{
    return s_instance.data();
}

// The edit list is the label field followed by every mail field name in mailFields order.
WAddLanguage::WAddLanguage() : AddDialogFrame(QStringLiteral("WAddLanguage"), SayTitle(), QSize(900, 435))
{
    QStringList edits{QStringLiteral("TFRecordLabel")};
    for (const zelt::ui::SystemMailField &field : mailFields())
        edits.append(QString::fromLatin1(field.name));
    build(kRows, edits);
    // The menus are installed after build because control() can only find a widget once build has
    // made it.
    for (const zelt::ui::SystemMailField &field : mailFields())
        zelt::ui::installCommandTagMenu(control(QString::fromLatin1(field.name)), field.leftOut);
}

// The form is complete only when the label and every mail field hold text. One empty page anywhere
// makes it incomplete, even if that page is not shown.
bool WAddLanguage::formComplete() const
{
    if (fieldText(control(QStringLiteral("TFRecordLabel"))).isEmpty())
        return false;
    for (const zelt::ui::SystemMailField &field : mailFields()) {
        if (fieldText(control(QString::fromLatin1(field.name))).isEmpty())
            return false;
    }
    return true;
}

// Both buttons start Off in kRows; these are the names this window hands to the frame.
QStringList WAddLanguage::switchedButtons() const
{
    return {QStringLiteral("BBTasks"), QStringLiteral("BBAddRecord")};
}

QString WAddLanguage::shownSubject() const
{
    // The page index comes from the tab panel's value().
    const int page = control<zelt::ui::TabPanel>(QStringLiteral("TPSystemMails"))->value();
    // With value() v, the subject is entry 2v; for example v = 1 reads entry 2. QList::value gives
    // a default-constructed field when the index is out of range.
    return fieldText(control(QString::fromLatin1(mailFields().value(2 * page).name)));
}

QString WAddLanguage::shownBody() const
{
    const int page = control<zelt::ui::TabPanel>(QStringLiteral("TPSystemMails"))->value();
    return fieldText(control(QString::fromLatin1(mailFields().value(2 * page + 1).name)));
}

// The row order sets menuValue(): 0 is link validation and 1 is the send preview. BBTasks_Action
// depends on this order.
void WAddLanguage::BBTasks_Open()
{
    auto *tasks = control<zelt::ui::MenuButton>(QStringLiteral("BBTasks"));
    tasks->addRow(SayProject::ValidateLinks());
    tasks->addRow(SayProject::SendPreviewActiveTab());
}

void WAddLanguage::BBTasks_Action()
{
    auto *tasks = control<zelt::ui::MenuButton>(QStringLiteral("BBTasks"));
    // The button is disabled and repainted at once, so it looks inactive while the task runs. It
    // is enabled again after either branch, and any other menu value does nothing.
    tasks->setEnabled(false);
    tasks->repaint();
    if (tasks->menuValue() == 0)
        zelt::ui::validateLinks(this, shownBody());
    else if (tasks->menuValue() == 1)
        // A system mail has no HTML body, and the preview carries no attachments.
        zelt::ui::startSendPreview(this, {shownSubject(), shownBody(), std::nullopt}, QString());
    tasks->setEnabled(true);
}

void WAddLanguage::BBAddRecord_Action()
{
    // beginAdd runs before any check, so every early return below leaves whatever state it set.
    beginAdd();
    // Each confirmation mail must carry its confirmation link; a missing one is appended (an edit).
    bool appended = false;
    // Each pair is a confirmation body and the tag it must contain.
    for (const auto &[body, tag] : {std::pair{"TARecordOptInConfirmationBody", "<.OptInConfirmationLink>"},
                                    std::pair{"TARecordOptOutConfirmationBody", "<.OptOutConfirmationLink>"}}) {
        auto *area = control<QPlainTextEdit>(QString::fromLatin1(body));
        const QString pattern = QString::fromLatin1(tag);
        if (!zelt::platform::Regex(pattern).match(area->toPlainText()).hasMatch()) {
            // The tag goes on its own line after a blank line; for example, body "Hi" becomes
            // "Hi\n\n<.OptInConfirmationLink>\n".
            area->setPlainText(area->toPlainText() + QStringLiteral("\n\n") + pattern + QLatin1Char('\n'));
            appended = true;
        }
    }
    // The dialogue is shown only when a tag was appended. An answer of "2" stops the save, but the
    // appended tags stay in the body areas.
    if (appended &&
        WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowNotificationMissingCommandTagsHeadline(),
                                          SayProject::WindowNotificationMissingCommandTagsMessage(),
                                          Say1::Proceed(), Say1::Cancel()) == QLatin1String("2"))
        return;

    const QString label = fieldText(control(QStringLiteral("TFRecordLabel")));
    // The label's form is checked before any database query.
    if (!zelt::ui::dialogs::isValidKey(label)) {
        refuse(SayProject::StatusKeyFieldInvalidFormat());
        return;
    }
    sql::Connection &languages = App::DBMailingLanguages();
    const std::optional<bool> taken =
        keyTaken(languages, zelt::storage::contents::RecordPage::Languages, label);
    // A std::nullopt means the uniqueness lookup failed; this method then shows nothing and stops.
    if (!taken)
        return;
    if (*taken) {
        refuse(SayStatusExistingRecord());
        return;
    }
    // kColumns[i] receives mailFields() entry i, so the two lists must keep the same order. The
    // loop below is bounded by mailFields().size(), which must not go above these ten columns.
    static const char *const kColumns[] = {"OptInSubject",  "OptInMessageBody",  "WelcomeSubject",
                                           "WelcomeMessageBody", "OptOutSubject", "OptOutMessageBody",
                                           "GoodbyeSubject", "GoodbyeMessageBody", "ErrorNotificationSubject",
                                           "ErrorNotificationMessageBody"};
    sql::Record record{{QStringLiteral("Label"), label}};
    for (int i = 0; i < mailFields().size(); ++i)
        record.set(QString::fromLatin1(kColumns[i]), fieldText(control(QString::fromLatin1(mailFields().at(i).name))));
    // One timestamp serves as both the addition date and the update date.
    const QString now = zelt::ui::dialogs::sqlNow();
    record.set(QStringLiteral("AdditionDate"), now).set(QStringLiteral("UpdateDate"), now);
    // When the insert fails, the method stops before languageAdded and finishAdd, so the window
    // stays as it is.
    if (!insertRecord(languages, QStringLiteral("Languages"), record))
        return;
    zelt::ui::dialogs::languageAdded(label);
    finishAdd();
}
