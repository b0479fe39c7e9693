// The archive page: showing a mailing from the list, the HTML preview and the tasks menu, whose
// tasks all act on the mailing shown.

#include "ui/main/pages/page_mail_archive.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "engines/archive_settlement.h"
#include "engines/engine_registry.h"
#include "engines/send_mailing/recipients.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/attachment_volume.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "storage/attachments.h"
#include "storage/databases.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "storage/sql/record_set.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/refuse_while_busy.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_load.h"
#include "ui/main/save_as_template.h"
#include "ui/progress/wthread_information.h"
#include "ui/tools/wmailing_recipients.h"

#include <QTemporaryDir>

namespace zelt::ui {

namespace {

using page_tasks::TaskEnd;

// Text colour of the status line that reports a template saved from the shown mailing.
const QColor kInformation(22, 62, 255);
// Record tab name that Databases::RecordLoad loads the shown mailing under.
const QString kTab = QStringLiteral("TabArchive");

// Every error entry of this page carries the tasks handler's name, whichever task or helper logs
// it.
void logError(const QString &message)
{
    MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WMain.Tab5BBTasks.Action: ") + message, true);
}

// Key of the mailing the form shows. shownRow selects by it, and resume looks for it among the
// list's column-1 tags.
QString shownMailing(const MainWindowParts &window)
{
    return window.DBStatus().value(QStringLiteral("DBKeyFieldTabArchive")).toString();
}

// Repaints at once, so the button's new state shows before a long task runs on this thread.
void setTasksEnabled(const MainWindowParts &window, bool enabled)
{
    if (QWidget *tasks = window.control(QStringLiteral("Tab5BBTasks"))) {
        tasks->setEnabled(enabled);
        tasks->repaint();
    }
}

// The stored row of the shown mailing with the columns asked for; nothing (logged) when the SELECT
// fails or the row is gone.
std::optional<sql::RecordSet> shownRow(const MainWindowParts &window, const QString &columns)
{
    const QString identifier = shownMailing(window);
    sql::Connection &archive = App::DBMailArchive();
    // The column list is joined into the statement text, so callers pass fixed column names. The
    // identifier goes in as a bound parameter.
    sql::RecordSet row = archive.select(QStringLiteral("SELECT ") + columns +
                                            QStringLiteral(" FROM Archive WHERE Identifier = ?"),
                                        {identifier});
    // The error is tested before eof, so a failed SELECT is logged with the engine's code and
    // message, not as a mailing that is gone.
    if (archive.hasError()) {
        logError(QStringLiteral("DB engine error... ") + QString::number(archive.errorCode()) +
                 QStringLiteral(": ") + archive.errorMessage());
        return std::nullopt;
    }
    if (row.eof()) {
        logError(QStringLiteral("The archived mailing \"") + identifier +
                 QStringLiteral("\" is no longer stored."));
        return std::nullopt;
    }
    return row;
}

} // namespace

// Both bodies are cleared first, so a row that maps to no record leaves them empty. The display
// row is turned into a model row because the list may be sorted. The model's column-1 tag is the
// key that is loaded, while DBStatus keeps the display row.
void PageMailArchive::showRow(int displayRow)
{
    form::setText(window(), "Tab5TAMessageBodyText", QString());
    form::setText(window(), "Tab5TAMessageBodyHTML", QString());
    const auto *list = window().control<ListBox>(QStringLiteral("Tab5LBRecords"));
    const int modelRow = list ? list->modelRow(displayRow) : -1;
    // A negative model row, from a missing list or from a row the list does not map, returns
    // before anything is noted or loaded.
    if (modelRow < 0)
        return;
    window().DBStatus().set(QStringLiteral("SelectedEntryTabArchive"), displayRow);
    Databases::RecordLoad(kTab, list->records()->tag(modelRow, 1).toString());
}

bool PageMailArchive::Tab5LBRecords_CellClick(int row, int, int, int)
{
    showRow(row);
    return false;
}

void PageMailArchive::Tab5LBRecords_KeyUp(const QString &key)
{
    // The delete path returns without showing a row, whether or not anything was deleted.
    if (form::isDeleteKey(key)) {
        // The keys do what the delete button does, while it is offered.
        const QWidget *remove = window().control(QStringLiteral("Tab5BBDeleteRecords"));
        if (remove && remove->isEnabled())
            Databases::TabArchiveDeleteRecords();
        return;
    }
    const auto *list = window().control<ListBox>(QStringLiteral("Tab5LBRecords"));
    form::setText(window(), "Tab5TAMessageBodyText", QString());
    form::setText(window(), "Tab5TAMessageBodyHTML", QString());
    // With no selection the bodies just cleared stay empty.
    if (list && list->selectedRow() >= 0)
        showRow(list->selectedRow());
}

void PageMailArchive::Tab5BBPreviewHTML_Action()
{
    const auto *list = window().control<ListBox>(QStringLiteral("Tab5LBRecords"));
    // Column 3 of the model row gives the subject. With nothing selected the subject is empty, but
    // the HTML body is still previewed.
    const int modelRow = list && list->selectedRow() >= 0 ? list->modelRow(list->selectedRow()) : -1;
    const QString subject = modelRow >= 0 ? list->records()->text(modelRow, 3) : QString();
    App::ShowWindowWithTexts(QStringLiteral("WPreviewHTML"),
                             {subject, form::text(window(), "Tab5TAMessageBodyHTML")});
}

void PageMailArchive::Tab5BBTasks_Open()
{
    if (auto *tasks = window().control<MenuButton>(QStringLiteral("Tab5BBTasks"))) {
        // Entry order is the index order of Tab5BBTasks_Action's switch: 0 print, 1 template, 2
        // export attachments, 3 recipients, 4 load as a new mailing, 5 resume. Changing the order
        // here means changing the switch too.
        for (const QString &entry : {WMainTexts::SayTab5BBTasksMenu1(), WMainTexts::SayTab5BBTasksMenu2(),
                                     WMainTexts::SayTab5BBTasksMenu3(), WMainTexts::SayTab5BBTasksMenu4(),
                                     WMainTexts::SayTab5BBTasksMenu5(), WMainTexts::SayTab5BBTasksMenu6()})
            tasks->addRow(entry);
    }
}

void PageMailArchive::Tab5BBTasks_Action()
{
    auto *tasks = window().control<MenuButton>(QStringLiteral("Tab5BBTasks"));
    if (!tasks)
        return;
    const int index = tasks->menuValue();
    // The button is disabled for the task's length. Only a true answer from resume keeps it
    // disabled, since the delivery engine then holds the mailing. Every other case, unknown
    // indexes too, enables it again at the end.
    setTasksEnabled(window(), false);
    bool handedOver = false;
    switch (index) {
    case 0:
        page_tasks::printBody(window(), "Tab5TAMessageBodyText", "Tab5TAMessageBodyHTML");
        break;
    case 1:
        saveAsTemplate();
        break;
    case 2:
        // Attachments are exported from the CurrentArchive/Attachments working folder, with the
        // outcome reported on the statistics label.
        page_tasks::exportAttachments(window(), QStringLiteral("CurrentArchive/Attachments"),
                                      "Tab5STRecordStatistics", true);
        break;
    case 3:
        showRecipients();
        break;
    case 4:
        loadAsNewMailing();
        break;
    case 5:
        handedOver = resume();
        break;
    default:
        break;
    }
    if (!handedOver)
        setTasksEnabled(window(), true);
}

void PageMailArchive::saveAsTemplate()
{
    // An empty optional means no template was added, and the status line then stays as it was.
    const std::optional<QString> label = Databases::SaveMailingAsTemplate(QStringLiteral("WMain.TabArchive"));
    if (label)
        form::setStatus(window().control<QLabel>(QStringLiteral("Tab5STRecordStatistics")), kInformation,
                        SayProject::StatusTemplateAdded() + QLatin1Char(' ') + *label);
}

void PageMailArchive::showRecipients()
{
    const std::optional<sql::RecordSet> row = shownRow(
        window(), QStringLiteral("MailingOrigin,MailsTotal,MailsSent,RedidazAtatus,RecipientsPending,"
                                 "RecipientsSuccess,RecipientsFailed"));
    if (!row)
        return;
    WMailingRecipients::Recipients recipients;
    // A later column's word wins: "Error" over "Pending" over "Okay".
    const std::pair<const char *, texts::RecipientGroup> columns[] = {
        {"RecipientsSuccess", texts::RecipientGroup::Succeeded},
        {"RecipientsPending", texts::RecipientGroup::Pending},
        {"RecipientsFailed", texts::RecipientGroup::Failed},
    };
    // The array's order sets the precedence, so reordering it changes the word shown for an
    // address stored in more than one column.
    for (const auto &[column, group] : columns) {
        const QString word = texts::recipientStatusWord(group);
        for (const QString &address :
             storage::recipientColumnEntries(row->field(QString::fromLatin1(column))))
            recipients.insert(address, word);
    }
    // The stored status and the two counts become the total, sent and state that the recipients
    // window shows beside the addresses.
    const engines::ShownMailing shown = engines::shownMailing(
        shownMailing(window()), row->field(QStringLiteral("RedidazAtatus")),
        row->field(QStringLiteral("MailsTotal")), row->field(QStringLiteral("MailsSent")));
    WMailingRecipients::Open(recipients, shown.total, shown.sent, shown.state,
                             row->field(QStringLiteral("MailingOrigin")));
}

void PageMailArchive::loadAsNewMailing()
{
    if (refuseWhileBusy(&window().widget(), engines::BusyTest::MailEngines))
        return;
    // The question is asked only while the mailing page's reset button is enabled. An answer of 2
    // ends the task before anything is changed.
    const QWidget *reset = window().control(QStringLiteral("Tab2BBMailingReset"));
    if (reset && reset->isEnabled() &&
        WGenericTwoButtonDialogue::ShowMe(&window().widget(), SayProject::FormConfirmArchiveMailingHeadline(),
                                          SayProject::FormConfirmArchiveMailingMessage(),
                                          SayProject::ButtonConfirmProceed(), Say1::Cancel())
                .toInt() == 2)
        return;
    // The row is read after the question, so a mailing that is gone leaves the mailing page
    // untouched.
    const std::optional<sql::RecordSet> row =
        shownRow(window(), QStringLiteral("Subject,MessageBodyText,MessageBodyHTML,TargetList,Language"));
    if (!row)
        return;

    // The mailing page is filled through its controls, so its own change handling runs.
    if (auto *attachments = window().control<ListBox>(QStringLiteral("Tab2LBAttachments")))
        attachments->records()->clear();
    emptyWorkingFolder(QStringLiteral("NewMailing/Attachments"));
    Databases::ContentsReset(QStringLiteral("TabMailing"));
    window().DBStatus().set(QStringLiteral("UnsavedActionsTabMailing"), false);
    form::repaintNow(window(), "Tab2CSignForm");
    form::setText(window(), "Tab2TFSubject", row->field(QStringLiteral("Subject")));
    form::setText(window(), "Tab2TAMessageBodyText", row->field(QStringLiteral("MessageBodyText")));
    form::setText(window(), "Tab2TAMessageBodyHTML", row->field(QStringLiteral("MessageBodyHTML")));

    const QString source = platform::workspaceFolder() + QStringLiteral("/CurrentArchive/Attachments");
    const QString target = platform::workspaceFolder() + QStringLiteral("/NewMailing/Attachments");
    // The target was emptied just above; QFile::copy does not replace a file that already exists.
    QDir().mkpath(target);
    // Every file, a name beginning with "." too: it was sent and stored like the others.
    for (const QFileInfo &file : platform::attachmentFiles(source))
        QFile::copy(file.filePath(), QDir(target).filePath(file.fileName()));
    // The list is rebuilt from the folder, so it shows the files that were actually copied.
    listAttachments(window(), "Tab2LBAttachments", QStringLiteral("NewMailing/Attachments"));

    for (const auto &[popup, column] :
         {std::pair{"Tab2PMMailingList", "TargetList"}, std::pair{"Tab2PMMailingLanguage", "Language"}}) {
        if (auto *menu = window().control<QComboBox>(QString::fromLatin1(popup))) {
            // A stored list or language that the popup no longer offers gives a negative row, and
            // that popup keeps its current choice.
            const int found = form::popupRowOf(*menu, row->field(QString::fromLatin1(column)));
            if (found >= 0)
                menu->setCurrentIndex(found);
        }
    }
    if (auto *pages = window().control<TabPanel>(QStringLiteral("TPContents")))
        pages->setValue(1);
}

bool PageMailArchive::resume()
{
    // When refused, false goes back to Tab5BBTasks_Action, which enables the tasks button again.
    if (refuseWhileBusy(&window().widget(), engines::BusyTest::WithPoller))
        return false;
    // The row of a run that ended without writing it gets its final state first.
    engines::retryArchivedMailings(App::DBMailArchive(), App::DBUserProfiles());
    // The row is read after the retry, so the test below sees any final state it wrote.
    const std::optional<sql::RecordSet> row = shownRow(
        window(), QStringLiteral("Identifier,MailingOrigin,RedidazAtatus,RecipientsPending,RecipientsSuccess,"
                                 "RecipientsFailed,Attachments"));
    if (!row)
        return false;
    const QString pending = row->field(QStringLiteral("RecipientsPending"));
    const QString failed = row->field(QStringLiteral("RecipientsFailed"));
    // A mailing whose recipients were never stored reached nobody: the resume chooses them.
    if (pending.isEmpty() && failed.isEmpty() &&
        !engines::send_mailing::awaitsRecipients(row->field(QStringLiteral("MailingOrigin")),
                                                 row->field(QStringLiteral("RedidazAtatus")), pending,
                                                 row->field(QStringLiteral("RecipientsSuccess")), failed)) {
        WGenericOneButtonDialogue::ShowMe(
            &window().widget(), SayProject::WindowNotificationResumeMailingHeadline(),
            SayProject::WindowNotificationAlreadyCompletedMailingMessage(), Say1::Okay());
        return false;
    }

    // The resumed mailing's own files, unpacked afresh, whatever the working folder holds.
    QString problem;
    // QTemporaryDir creates its folder inside this one, so it must exist first.
    if (!platform::ensureFolder(platform::temporaryFolder(), &problem)) {
        logError(QStringLiteral("No scratch folder for the attachments: ") + problem);
        return false;
    }
    // QTemporaryDir replaces the XXXXXX with a unique suffix and, by default, removes the folder
    // and its contents when it goes out of scope at the end of this function.
    QTemporaryDir scratch(platform::temporaryFolder() + QStringLiteral("/ResumeXXXXXX"));
    const QVariant stored = row->value(QStringLiteral("Attachments"));
    if (!scratch.isValid()) {
        logError(QStringLiteral("No scratch folder for the attachments: ") + scratch.errorString());
        return false;
    }
    // A null value or the word None both mean no attachments, and the scratch folder is then
    // passed on empty.
    if (!stored.isNull() && stored.toString() != QLatin1String("None")) {
        platform::UnpackReport report;
        QString error;
        if (!storage::unpackAttachments(stored, scratch.path(), report, &error)) {
            logError(QStringLiteral("The attachments could not be unpacked: ") + error);
            return false;
        }
    }

    // Deleting is blocked while the resumed mailing runs. Only the failure branch below enables it
    // again here.
    form::setEnabled(window(), {"Tab5BBDeleteRecords"}, false);
    WMainBackground &members = window().background();
    auto *progress = new WThreadInformation;
    // The progress window is kept in the engines' members, where the send-mailing poll timer
    // reaches it.
    members.engines().WThreadSendMailingInfo = progress;
    progress->ShowMe(QStringLiteral("SendMailing"));
    progress->setWindowTitle(WThreadInformation::SayTitle() + WThreadInformation::SayTitleSendMailing());
    if (PollTimer *timer = members.timer(QStringLiteral("TimerThreadSendMailing"))) {
        timer->setMode(2);
        timer->setEnabled(true);
    }
    // A false here returns false, so the tasks button is enabled again as well.
    if (!window().sendEngine().ResumeMailing(row->field(QStringLiteral("Identifier")), scratch.path())) {
        // The engine ends the progress window through its failure status; the row stays as it was.
        form::setEnabled(window(), {"Tab5BBDeleteRecords"}, true);
        return false;
    }

    // The row marked active is found by its key, wherever the list shows it.
    if (auto *list = window().control<ListBox>(QStringLiteral("Tab5LBRecords"))) {
        RecordListModel *model = list->records();
        for (int modelRow = 0; modelRow < model->rowCount(); ++modelRow) {
            if (model->tag(modelRow, 1).toString() != shownMailing(window()))
                continue;
            storage::contents::ListRow cells = model->row(modelRow);
            cells[0].text = QString::number(list->displayRow(modelRow) + 1) + QStringLiteral(" (ACTIVE)");
            cells[0].tag = QStringLiteral("ACTIVE");
            cells[0].textColor = QColor(0, 194, 144).rgba();
            model->setRow(modelRow, cells);
            break;
        }
    }
    // The statistics label is emptied and set to black.
    form::setStatus(window().control<QLabel>(QStringLiteral("Tab5STRecordStatistics")), QColor(0, 0, 0),
                    QString());
    // True tells Tab5BBTasks_Action that the mailing was handed over, so the tasks button stays
    // disabled.
    return true;
}

} // namespace zelt::ui
