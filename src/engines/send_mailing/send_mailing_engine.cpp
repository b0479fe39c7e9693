/*
 * Runs the mailing-delivery engine. Every start goes through beginRun, which creates a run with
 * its own shared dictionary, stages the attachments and publishes the run. This covers a new
 * mailing, a resumed archive mailing, a preview, and a start that only reports a failure. Starts
 * that get past their database writes then call startWorker, which runs runSendWorker on a program
 * thread. The mutex guards m_run and m_options, and callers reach the run through currentRun,
 * whose shared pointer keeps it alive. A start is refused while a worker still runs, and each new
 * start first joins the previous thread.
 */
#include "engines/send_mailing/send_mailing_engine.h"

#include "storage/attachments.h"

#include "engines/database_failures.h"
#include "engines/engine_registry.h"
#include "engines/send_mailing/send_mailing_keys.h"
#include "platform/attachment_volume.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/ticks.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zelt::engines::send_mailing {
namespace {

const QString kError = QStringLiteral("Error");

// Characters, as the progress text counts them, not UTF-16 units.
qint64 characterCount(const QString &text)
{
    // A subject of one emoji counts 1 here, where QString::size would count 2.
    return text.toUcs4().size();
}

// Empties the staging folder and copies every file of source into it (names beginning with "_" or "."
// too); returns the bytes copied. A copy that fails leaves that file out, as the starters always did.
// Empties the delivery folder and copies the files of source into it, adding their sizes to *bytes.
// Links are never followed. False (with the reason) at the first copy that fails: a mailing is never
// sent without one of its attachments.
bool stageAttachments(const QString &source, quint64 *bytes, QString *error)
{
    const QString staging = SendMailingEngine::stagingFolder();
    platform::ensureFolder(staging);
    QDir stagingDir(staging);
    // Hidden and system entries are listed too, so nothing from an earlier mailing survives.
    const QFileInfoList old =
        stagingDir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : old) {
        // A symbolic link to a folder is removed as a file, so the contents of its target are left
        // alone.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    *bytes = 0;
    // An empty source means no attachments: the folder has still been emptied and *bytes stays 0.
    if (source.isEmpty())
        return true;
    for (const QFileInfo &file : platform::attachmentFiles(source)) {
        QFile in(file.absoluteFilePath());
        // Each file keeps its name in the staging folder. Its size is added only after its copy
        // succeeded.
        if (!in.copy(stagingDir.filePath(file.fileName()))) {
            *error = QStringLiteral("the attachment \"") + file.fileName() +
                     QStringLiteral("\" could not be staged: ") + in.errorString();
            // Files copied before the failing one stay in the staging folder until the next
            // staging empties it.
            return false;
        }
        *bytes += quint64(file.size());
    }
    return true;
}

// Asks the run to stop, as the user's cancellation does.
void cancelRun(SendMailingRun &run)
{
    // The key is set before the stop request, so anything reacting to the request already finds it
    // true.
    run.communication().set(Key::UserCancellationRequest, true);
    run.requestStop();
}

} // namespace

SendMailingEngine::SendMailingEngine(SendWorkerOptions options) : m_options(std::move(options))
{
    // The lambda captures this, which is why the destructor clears the stop request before
    // anything else.
    EngineRegistry::instance().setStopRequest(Engine::SendMailing, [this] { Cancel(); });
}

SendMailingEngine::~SendMailingEngine()
{
    // Cleared first so no stop request reaches a destroyed engine. The run is then asked to stop
    // and its thread is joined.
    EngineRegistry::instance().setStopRequest(Engine::SendMailing, {});
    if (const auto run = currentRun())
        run->requestStop();
    joinWorker();
}

QString SendMailingEngine::stagingFolder()
{
    return platform::workspaceFolder() + QStringLiteral("/ActiveMailing/Attachments");
}

std::shared_ptr<platform::SharedDictionary> SendMailingEngine::ThreadSendMailingCommunication() const
{
    std::lock_guard lock(m_mutex);
    // Null only before the first run. After that it is the latest run's dictionary, even once that
    // run has ended.
    return m_run ? m_run->communicationPointer() : nullptr;
}

std::shared_ptr<SendMailingRun> SendMailingEngine::currentRun() const
{
    std::lock_guard lock(m_mutex);
    return m_run;
}

void SendMailingEngine::setRemoteManagementCommunication(
    std::shared_ptr<const platform::SharedDictionary> communication)
{
    std::lock_guard lock(m_mutex);
    // m_options is copied by startWorker, so only runs started afterwards see the new dictionary.
    m_options.remoteManagementCommunication = std::move(communication);
}

bool SendMailingEngine::isWorkerRunning() const
{
    const auto run = currentRun();
    // The run's flag is set by startWorker and cleared by the thread as its last step.
    return run && run->isWorkerRunning();
}

bool SendMailingEngine::waitForWorker(int timeoutMs)
{
    const auto run = currentRun();
    // True at once when there is no run; otherwise the run's own wait decides, with timeoutMs
    // passed on.
    return !run || run->waitForWorker(timeoutMs);
}

void SendMailingEngine::Cancel()
{
    if (const auto run = currentRun())
        cancelRun(*run);
}

std::shared_ptr<SendMailingRun> SendMailingEngine::beginRun(QVariantMap keys,
                                                            const QString &attachmentsFolder)
{
    // Null tells the caller that nothing was started and the running worker keeps the engine.
    if (isWorkerRunning())
        return nullptr;
    // A worker that cleared its running flag may still be leaving its thread. Joining here lets
    // m_thread be replaced.
    joinWorker();

    // Each run gets a new dictionary, so readers still holding the previous run's pointer keep its
    // final values.
    auto run = std::make_shared<SendMailingRun>(std::make_shared<platform::SharedDictionary>());
    platform::SharedDictionary &dictionary = run->communication();
    dictionary.set(Key::Status, kStatusInitializing);
    dictionary.set(Key::StartTime, platform::ticks());
    // The counters exist from the start, so every reader finds them even when the run ends before the
    // worker has chosen the recipients.
    for (const QString &key : {Key::StatsRecipientsTotal, Key::StatsRecipientsPending,
                               Key::StatsRecipientsSuccess, Key::StatsRecipientsFailed})
        dictionary.set(key, 0);
    // The caller's keys are set after the defaults, so a caller's Status, StartTime or counter
    // replaces them.
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        dictionary.set(it.key(), it.value());
    // Estimated text size: characters of the subject and both bodies, plus 1024. A 10-character
    // subject and a 100-character text without HTML give 1134, to which the attachment bytes are
    // added.
    const quint64 textSize = quint64(characterCount(keys.value(Key::Subject).toString()) +
                                     characterCount(keys.value(Key::MessageBodyText).toString()) +
                                     characterCount(keys.value(Key::MessageBodyHTML).toString()) + 1024);
    quint64 attachmentBytes = 0;
    QString error;
    // Its failure is acted on only after the run is published, so the poller still sees, and ends,
    // the failed run.
    const bool staged = stageAttachments(attachmentsFolder, &attachmentBytes, &error);
    dictionary.set(Key::RedidazAize, textSize + attachmentBytes);

    {
        std::lock_guard lock(m_mutex);
        m_run = run;
    }
    // Before its row is marked "ACTIVE": from then on the row is this run's until the poller ends it.
    EngineRegistry::instance().setSendingMailing(Engine::SendMailing,
                                                 keys.value(Key::MailArchiveID).toString());
    if (!staged) {
        // Nothing is written and no worker starts; the poller ends the run so its window can be closed.
        MyLog::AddEntry(kError, keys.value(Key::Source).toString() + QStringLiteral(": ") + error, true);
        run->end(kStatusDatabaseError);
        return nullptr;
    }
    return run;
}

bool SendMailingEngine::failStart(const QString &routine, sql::Connection &connection)
{
    // Logs the connection's code and message, rolls back the uncommitted work and ends the current
    // run so the poller can close it. Always false, for the caller to return.
    MyLog::AddEntry(kError,
                    routine + QStringLiteral(": DB engine error... ") +
                        QString::number(connection.errorCode()) + QStringLiteral(": ") +
                        connection.errorMessage(),
                    true);
    connection.rollback();
    if (const auto run = currentRun())
        run->end(kStatusDatabaseError);
    return false;
}

bool SendMailingEngine::FailStart(const QString &source, const QString &routine, const QString &error)
{
    // A run carrying only Source and no attachments. True means the reporting run began and ended,
    // not that anything was sent; false means a worker still runs.
    const auto run = beginRun({{Key::Source, source}}, QString());
    if (!run)
        return false;
    MyLog::AddEntry(kError, routine + QStringLiteral(": ") + error, true);
    run->end(kStatusDatabaseError);
    return true;
}

bool SendMailingEngine::StartNewMailing(const NewMailing &mailing, const QString &attachmentsFolder,
                                        QString *identifier)
{
    // Created before the run, so the dictionary, the registry's sending mailing and the archive
    // row share this identifier.
    const QString id = Databases::CreateIdentifierField();
    const auto run = beginRun({{Key::Source, Source::TabMailing},
                               {Key::MailArchiveID, id},
                               {Key::Subject, mailing.subject},
                               {Key::MessageBodyText, mailing.messageBodyText},
                               {Key::MessageBodyHTML, mailing.messageBodyHTML},
                               {Key::TargetList, mailing.targetList},
                               {Key::Language, mailing.language}},
                              attachmentsFolder);
    if (!run)
        return false;
    // Filled only once the run began, so a refused start leaves *identifier unchanged.
    if (identifier)
        *identifier = id;

    const QVariant volume = storage::storedAttachments(mailing.attachmentsVolume);
    sql::Connection &archive = App::DBMailArchive();
    // The row starts ACTIVE with empty recipient columns and zero counters. The worker stores the
    // recipients later, and awaitsRecipients recognizes a row left in this state.
    archive.insertRecord(QStringLiteral("Archive"),
                         {{QStringLiteral("Identifier"), id},
                          {QStringLiteral("Subject"), mailing.subject},
                          {QStringLiteral("MessageBodyText"), mailing.messageBodyText},
                          {QStringLiteral("MessageBodyHTML"), mailing.messageBodyHTML},
                          {QStringLiteral("Attachments"), volume},
                          {QStringLiteral("TargetList"), mailing.targetList},
                          {QStringLiteral("Language"), mailing.language},
                          {QStringLiteral("MailingOrigin"), QStringLiteral("USER")},
                          {QStringLiteral("MailsTotal"), QStringLiteral("0")},
                          {QStringLiteral("MailsSent"), QStringLiteral("0")},
                          {QStringLiteral("RedidazAtatus"), QStringLiteral("ACTIVE")},
                          {QStringLiteral("RecipientsPending"), QString()},
                          {QStringLiteral("RecipientsSuccess"), QString()},
                          {QStringLiteral("RecipientsFailed"), QString()},
                          {QStringLiteral("AdditionDate"), storage::sqlDateTimeNow()}});
    // On a failed insert or commit no worker starts; failStart rolls back, logs and ends the run.
    if (archive.hasError() || !archive.commit())
        return failStart(QStringLiteral("WMain.Tab2BBRedidazAend.Action"), archive);
    startWorker();
    return true;
}

bool SendMailingEngine::ResumeMailing(const QString &identifier, const QString &attachmentsFolder)
{
    // Checked before the archive is read; beginRun checks again.
    if (isWorkerRunning())
        return false;
    sql::Connection &archive = App::DBMailArchive();
    // Read before beginRun so the run's keys carry the row's texts. A read error or a missing row
    // is handled only after the run began, so the poller still ends that run.
    sql::RecordSet row =
        archive.select(QStringLiteral("SELECT Subject, MessageBodyText, MessageBodyHTML, "
                                      "TargetList, Language FROM Archive WHERE Identifier = ? "
                                      "LIMIT 1"),
                       {identifier});
    const auto run = beginRun({{Key::MailArchiveID, identifier},
                               {Key::Source, Source::TabArchive},
                               {Key::Subject, row.field(QStringLiteral("Subject"))},
                               {Key::MessageBodyText, row.field(QStringLiteral("MessageBodyText"))},
                               {Key::MessageBodyHTML, row.field(QStringLiteral("MessageBodyHTML"))},
                               {Key::TargetList, row.field(QStringLiteral("TargetList"))},
                               {Key::Language, row.field(QStringLiteral("Language"))}},
                              attachmentsFolder);
    if (!run)
        return false;
    const QString routine = QStringLiteral("WMain.Tab5BBTasks.Action");
    if (archive.hasError())
        return failStart(routine, archive);
    if (row.eof()) {
        MyLog::AddEntry(kError,
                        routine + QStringLiteral(": the mailing ") + identifier +
                            QStringLiteral(" is not in the archive."),
                        true);
        run->end(kStatusDatabaseError);
        return false;
    }
    // Only RedidazAtatus changes here; the row's recipient columns are not touched by this start.
    archive.execute(QStringLiteral("UPDATE Archive SET RedidazAtatus = ? WHERE Identifier = ?"),
                    {QStringLiteral("ACTIVE"), identifier});
    if (archive.hasError() || !archive.commit())
        return failStart(routine, archive);
    startWorker();
    return true;
}

bool SendMailingEngine::StartPreview(const PreviewMailing &preview, const QString &attachmentsFolder)
{
    // A preview carries no MailArchiveID and writes no archive row. An absent HTML body leaves the
    // key out rather than empty.
    QVariantMap keys{{Key::Source, Source::Preview},
                     {Key::Subject, preview.subject},
                     {Key::MessageBodyText, preview.messageBodyText}};
    if (preview.messageBodyHTML)
        keys.insert(Key::MessageBodyHTML, *preview.messageBodyHTML);
    if (!beginRun(keys, attachmentsFolder))
        return false;
    startWorker();
    return true;
}

void SendMailingEngine::startWorker()
{
    // The run and a copy of the options are taken under the mutex, and the worker uses only these
    // copies.
    std::shared_ptr<SendMailingRun> run;
    SendWorkerOptions options;
    {
        std::lock_guard lock(m_mutex);
        run = m_run;
        options = m_options;
    }
    // Marked running before the thread starts, so isWorkerRunning is already true when a start
    // returns and a second start is refused.
    run->setWorkerStarted();
    run->setWorkerRunning(true);
    EngineRegistry::instance().setActive(EngineMember::ThreadSendMailing, true);
    // A program thread: the program's end cancels the run as the quit's stop request does, and waits for it.
    m_thread = platform::startProgramThread(
        QStringLiteral("ThreadSendMailing"), [run, options](std::stop_token stop) {
            // A stop through the program thread's token cancels the run as the user does. The
            // callback is unregistered when the lambda returns.
            const std::stop_callback cancel(stop, [&run] { cancelRun(*run); });
            {
                const DatabaseFailureWatch watch(run->communication());
                // What escapes the worker reaches the application's fatal-error path; the run still ends, so
                // its window can be closed.
                if (!runGuarded([&] { runSendWorker(*run, options); }))
                    run->end(kStatusDatabaseError);
            }
            // Cleared after the worker returns, whether it failed or not. The run's running flag
            // goes last, so isWorkerRunning turns false only after the registry shows both members
            // inactive.
            EngineRegistry::instance().setActive(EngineMember::SocketSendMailing, false);
            EngineRegistry::instance().setActive(EngineMember::ThreadSendMailing, false);
            run->setWorkerRunning(false);
        });
}

void SendMailingEngine::joinWorker()
{
    if (m_thread) {
        // Waits for the thread to end, then drops it so the next startWorker can store a new one.
        m_thread->wait();
        m_thread.reset();
    }
}

} // namespace zelt::engines::send_mailing
