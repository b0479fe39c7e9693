/*
 * Joins the data-exchange engine to the main window. A start places the job's dictionary in
 * ThreadDataExchangeCommunication and its file in ThreadDataExchangeFile. The import or export
 * worker then reads both, opens a profile connection of its own and runs the job against the
 * dictionary. The poller's tick, driven by the timer's action, reaches the window only through the
 * hooks built here. A test run's found addresses pass from the worker to the window through a
 * mutex-guarded shared pointer.
 */
#include "ui/main/data_exchange_wiring.h"

#include "app/generic_dialogues.h"
#include "engines/data_exchange/data_exchange_keys.h"
#include "engines/data_exchange/export_run.h"
#include "engines/database_failures.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "storage/database_set.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "ui/main/background_members.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"
#include "ui/main/start_page.h"
#include "ui/progress/wthread_information.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace zelt::ui {

namespace {

namespace dx = engines::data_exchange;
using engines::Engine;
using engines::EngineRegistry;

// These must equal the members' object names, because every lookup goes by name.
const QString kPoller = QStringLiteral("TimerThreadDataExchange");
const QString kImportThread = QStringLiteral("ThreadDataImport");
const QString kExportThread = QStringLiteral("ThreadDataExport");

// Opens the worker's own profile connection; on failure logs, ends the job with 98 and returns false.
bool openProfiles(sql::Connection &profiles, platform::SharedDictionary &communication, const char *routine)
{
    // openDatabaseFile fills reason on failure; it is written to the log together with the
    // connection's error code.
    QString reason;
    if (storage::openDatabaseFile(profiles, storage::DatabaseFile::UserProfiles, &reason))
        return true;
    MyLog::AddEntry(QStringLiteral("Error"),
                    QLatin1String(routine) + QStringLiteral(": DB engine error... ") +
                        QString::number(profiles.errorCode()) + QStringLiteral(": ") + reason,
                    true);
    // Marks the job as ended with dx::kStatusDatabaseError, and the caller then skips the job's
    // body.
    communication.set(dx::Key::Status, dx::kStatusDatabaseError);
    return false;
}

} // namespace

DataExchangeWiring::DataExchangeWiring(WMainBackground &members)
    : m_members(members), m_poller(pollerHooks())
{
    // Copies the pointer first so the dictionary stays alive while it is written; before the first
    // start the request does nothing. The destructor clears the request so the registry never
    // calls into a destroyed wiring.
    EngineRegistry::instance().setStopRequest(Engine::DataExchange, [this] {
        if (const auto communication = m_members.ThreadDataExchangeCommunication)
            communication->set(dx::Key::UserCancellationRequest, true);
    });
}

DataExchangeWiring::~DataExchangeWiring()
{
    EngineRegistry::instance().setStopRequest(Engine::DataExchange, {});
}

std::shared_ptr<const dx::FoundAddresses> DataExchangeWiring::ThreadDataExchangeCommunicationFoundData() const
{
    // The worker writes under the same lock. The caller gets its own copy of the shared pointer,
    // so the addresses it holds survive a later replacement.
    QMutexLocker lock(&m_foundMutex);
    return m_found;
}

void DataExchangeWiring::setFoundData(std::shared_ptr<const dx::FoundAddresses> found)
{
    QMutexLocker lock(&m_foundMutex);
    m_found = std::move(found);
}

bool DataExchangeWiring::isJobRunning() const
{
    const PollTimer *poller = m_members.timer(kPoller);
    // Either condition alone counts. The poller covers the time from the start, before the file
    // dialog, until the job's end.
    return EngineRegistry::instance().isRunning(Engine::DataExchange) || (poller && poller->isActive());
}

void DataExchangeWiring::runWorker(const char *routine,
                                   const std::function<void(platform::SharedDictionary &, sql::Connection &)> &run)
{
    // The start put this job's dictionary in place before the thread ran; no start replaces it meanwhile.
    const std::shared_ptr<platform::SharedDictionary> communication = m_members.ThreadDataExchangeCommunication;
    if (!communication)
        return;
    // The watch's scope spans both the connection's opening and the job's body.
    const engines::DatabaseFailureWatch watch(*communication);
    // Each worker has a connection of its own, destroyed when runWorker returns.
    sql::Connection profiles;
    if (openProfiles(profiles, *communication, routine))
        run(*communication, profiles);
}

void DataExchangeWiring::ThreadDataImport_Run()
{
    runWorker("ThreadDataImport.Run", [this](platform::SharedDictionary &communication, sql::Connection &profiles) {
        // setFoundData is passed as the callback, so the worker hands over found addresses under
        // the mutex.
        dx::runImport(dx::ImportJob::fromCommunication(communication, ThreadDataExchangeFile), communication,
                      profiles,
                      [this](std::shared_ptr<const dx::FoundAddresses> found) { setFoundData(std::move(found)); });
    });
}

void DataExchangeWiring::ThreadDataExport_Run()
{
    runWorker("ThreadDataExport.Run", [this](platform::SharedDictionary &communication, sql::Connection &profiles) {
        dx::runExport(dx::ExportJob::fromCommunication(communication, ThreadDataExchangeFile), communication,
                      profiles);
    });
}

dx::DataExchangePollerHooks DataExchangeWiring::pollerHooks()
{
    // The control is looked up on each call, and a missing control is ignored.
    const auto disable = [this](const char *control) {
        return [this, control] {
            if (QWidget *button = m_members.window().control(QString::fromLatin1(control)))
                button->setEnabled(false);
        };
    };
    // Reads the thread's running flag on each call; a missing thread counts as not running.
    const auto running = [this](const QString &name) {
        return [this, name] {
            const EngineThread *thread = m_members.thread(name);
            return thread && thread->isRunning();
        };
    };
    dx::DataExchangePollerHooks hooks;
    hooks.communication = [this] { return m_members.ThreadDataExchangeCommunication; };
    // The QPointer yields null once the progress window has been destroyed.
    hooks.view = [this]() -> engines::ProgressView * { return WThreadDataExchangeInfo.data(); };
    hooks.importRunning = running(kImportThread);
    hooks.exportRunning = running(kExportThread);
    hooks.disableImportStart = disable("Tab9BBImportStart");
    hooks.disableExportStart = disable("Tab9BBExportStart");
    hooks.resetPage = [] { Databases::ContentsReset(QStringLiteral("TabDataExchange")); };
    hooks.refreshRecordPages = [] { Databases::ContentsGet(false, true, true, false, true, false, false, false); };
    hooks.foundData = [this] { return ThreadDataExchangeCommunicationFoundData(); };
    hooks.appendTestRunResults = [this](const QString &text) {
        if (auto *area = m_members.window().control<QPlainTextEdit>(QStringLiteral("Tab9TATestRunResults"))) {
            // Inserts at the end of the document through a cursor of its own, leaving the widget's
            // cursor where it is.
            QTextCursor end(area->document());
            end.movePosition(QTextCursor::End);
            end.insertText(text);
        }
    };
    hooks.clearChoices = [this] {
        // Skipped while the window has not set clearPageChoices yet.
        if (clearPageChoices)
            clearPageChoices();
    };
    hooks.startStatistics = [this] { m_members.homeScreenStatistics().start(); };
    // setEnabled(false) stops the timer and clears its registry entry, so isJobRunning turns false
    // once both threads have ended.
    hooks.disableTimer = [this] {
        if (PollTimer *poller = m_members.timer(kPoller))
            poller->setEnabled(false);
    };
    hooks.notice = [this](const QString &headline, const QString &message) {
        WGenericOneButtonDialogue::ShowMe(&m_members.window().widget(), headline, message, Say1::Okay());
    };
    return hooks;
}

} // namespace zelt::ui
