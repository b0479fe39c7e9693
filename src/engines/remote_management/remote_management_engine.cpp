#include "engines/remote_management/remote_management_engine.h"

#include "engines/database_failures.h"
#include "engines/engine_registry.h"
#include "engines/remote_management/remote_management_keys.h"
#include "storage/databases.h"

#include <utility>

namespace zelt::engines::remote_management {
namespace {

// Asks a run that has not ended to stop, as the user's cancellation does.
void cancelRun(RemoteManagementRun &run)
{
    if (run.isFinished())
        return;
    run.record().set(Key::UserCancellationRequest, true);
    run.requestStop();
}

} // namespace

RemoteManagementEngine::RemoteManagementEngine(RemoteManagementOptions options) : m_options(options)
{
    EngineRegistry::instance().setStopRequest(Engine::RemoteManagement, [this] { Cancel(); });
}

RemoteManagementEngine::~RemoteManagementEngine()
{
    EngineRegistry::instance().setStopRequest(Engine::RemoteManagement, {});
    // The stop flag cuts the mail call under way, so the worker ends within moments. It holds its run
    // and a copy of the options itself: nothing freed here is still in its hands, even when a worker on
    // the main window's thread outlasts the wait.
    if (const auto run = currentRun())
        run->requestStop();
    joinWorker();
    // A run started through the main window's thread is waited for there.
    if (const auto run = currentRun())
        run->waitForWorker(60000);
}

std::shared_ptr<platform::SharedDictionary>
RemoteManagementEngine::ThreadRemoteManagementCommunication() const
{
    std::lock_guard lock(m_mutex);
    return m_run ? m_run->recordPointer() : nullptr;
}

std::shared_ptr<RemoteManagementRun> RemoteManagementEngine::currentRun() const
{
    std::lock_guard lock(m_mutex);
    return m_run;
}

bool RemoteManagementEngine::isRunInProgress() const
{
    const auto run = currentRun();
    return run && (!run->isFinished() || run->isWorkerRunning());
}

bool RemoteManagementEngine::isWorkerRunning() const
{
    const auto run = currentRun();
    return run && run->isWorkerRunning();
}

bool RemoteManagementEngine::waitForWorker(int timeoutMs)
{
    const auto run = currentRun();
    return !run || run->waitForWorker(timeoutMs);
}

void RemoteManagementEngine::Cancel()
{
    if (const auto run = currentRun())
        cancelRun(*run);
}

bool RemoteManagementEngine::StartRun(RunOrigin origin, const std::function<bool()> &runThread)
{
    // A database file made anew that waits for its owner would have the run take the command mails and
    // the day's scheduled mailings on the empty file; whoever asks, no run starts then.
    if (!Databases::FilesMadeAnew().isEmpty() || isRunInProgress())
        return false;
    joinWorker();

    auto run = std::make_shared<RemoteManagementRun>();
    if (origin == RunOrigin::Scheduler) {
        run->record().set(Key::Status, kStatusArmed);
        run->record().set(Key::AutoExecutionFlag, true);
    } else {
        run->record().set(Key::Status, kStatusIntake);
    }
    std::shared_ptr<RemoteManagementRun> previous;
    {
        std::lock_guard lock(m_mutex);
        previous = std::exchange(m_run, run);
    }
    // The run counts as in progress until the poller has ended it, also between the worker's end and
    // that tick: no second run and no mailing starts inside it.
    EngineRegistry::instance().setActive(EngineMember::TimerThreadRemoteManagement, true);
    run->setWorkerRunning(true);
    if (!runThread) {
        // A program thread: the program's end cancels the run as the quit's stop request does, and waits
        // for it.
        m_thread = platform::startProgramThread(
            QStringLiteral("ThreadRemoteManagement"), [run, options = m_options](std::stop_token stop) {
                const std::stop_callback cancel(stop, [&run] { cancelRun(*run); });
                runWorker(run, options);
            });
        return true;
    }
    if (runThread())
        return true;
    // Nothing started: the engine is as it was.
    run->setWorkerRunning(false);
    EngineRegistry::instance().setActive(EngineMember::TimerThreadRemoteManagement, false);
    std::lock_guard lock(m_mutex);
    m_run = previous;
    return false;
}

void RemoteManagementEngine::ThreadRemoteManagement_Run()
{
    if (const auto run = currentRun(); run && run->isWorkerRunning())
        runWorker(run, m_options);
}

void RemoteManagementEngine::runWorker(std::shared_ptr<RemoteManagementRun> run, RemoteManagementOptions options)
{
    EngineRegistry &registry = EngineRegistry::instance();
    registry.setActive(EngineMember::ThreadRemoteManagement, true);
    {
        const DatabaseFailureWatch watch(run->record());
        // What escapes the worker reaches the application's fatal-error path; the run still ends, so its
        // window can be closed.
        if (!runGuarded([&] { runRemoteManagementWorker(*run, options); }))
            run->end(kStatusDatabaseError);
    }
    registry.setActive(EngineMember::SocketReceiveMailsRemoteManagement, false);
    registry.setActive(EngineMember::SocketSendMailsRemoteManagement, false);
    registry.setActive(EngineMember::ThreadRemoteManagement, false);
    run->setWorkerRunning(false);
}

void RemoteManagementEngine::joinWorker()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

} // namespace zelt::engines::remote_management
