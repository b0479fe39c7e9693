#pragma once

#include "engines/remote_management/remote_management_run.h"
#include "engines/remote_management/remote_management_worker.h"
#include "platform/program_threads.h"
#include "platform/shared_dictionary.h"

#include <functional>
#include <memory>
#include <mutex>

// The remote-management engine: the start of a run, its worker (WMain.ThreadRemoteManagement), its run
// record (WMain.ThreadRemoteManagementCommunication) and the cancel request. The poller that shows and
// ends a run is RemoteManagementPoller (remote_management_poller.h), the scheduler's tick is in
// remote_management_scheduler.h. Everything here but the worker runs on the GUI thread; no widget is
// touched.
namespace zelt::engines::remote_management {

// Who started a run.
enum class RunOrigin
{
    Scheduler, // an automatic run: "Status" 0 and "AutoExecutionFlag"
    StartPage, // started by hand: "Status" 100
};

class RemoteManagementEngine
{
public:
    // Registers the engine's stop request with the EngineRegistry (the quit sequence uses it).
    explicit RemoteManagementEngine(RemoteManagementOptions options = {});
    // Stops a run still under way (its mail call is cut) and waits for its worker; a worker on the
    // main window's thread that is still running afterwards uses nothing of the engine.
    ~RemoteManagementEngine();
    RemoteManagementEngine(const RemoteManagementEngine &) = delete;
    RemoteManagementEngine &operator=(const RemoteManagementEngine &) = delete;

    // Starts a run after the caller's own tests: a new run record ("Status" 0 with "AutoExecutionFlag"
    // for the scheduler, "Status" 100 from the start page; the worker's lists of received mails, scheduled
    // mailings and attachments start empty with it), the poller counted as enabled in the EngineRegistry
    // until the poller ends the run, then the worker: through runThread when given (the main window's
    // WMain.ThreadRemoteManagement, whose Run handler calls ThreadRemoteManagement_Run()), else on a
    // thread of the engine's own. False, and nothing changed, while a run is in progress, while a database
    // file made anew waits for its owner (Databases::FilesMadeAnew()) or when runThread does not start.
    bool StartRun(RunOrigin origin, const std::function<bool()> &runThread = {});

    // WMain.ThreadRemoteManagement_Run: carries the current run on the calling thread (for a run started
    // with runThread).
    void ThreadRemoteManagement_Run();

    // WMain.ThreadRemoteManagementCommunication: the current run's record; null before the first run.
    std::shared_ptr<platform::SharedDictionary> ThreadRemoteManagementCommunication() const;
    // The current run; null before the first run.
    std::shared_ptr<RemoteManagementRun> currentRun() const;
    // Whether a run was started and the poller has not yet ended it.
    bool isRunInProgress() const;

    // The progress window's cancel button and the quit sequence: writes "UserCancellationRequest" and
    // sets the run's stop flag, which cuts the mail call under way (the intake then keeps the mails on
    // the server; a reply or message cut off stays unsent).
    void Cancel();

    // Whether the current run's worker still runs (WMain.ThreadRemoteManagement is running).
    bool isWorkerRunning() const;
    // Waits up to timeoutMs for the worker to end; true when it has ended.
    bool waitForWorker(int timeoutMs);

private:
    // The worker owns what it uses, the run and a copy of the options, never the engine itself.
    static void runWorker(std::shared_ptr<RemoteManagementRun> run, RemoteManagementOptions options);
    void joinWorker();

    RemoteManagementOptions m_options;
    mutable std::mutex m_mutex;
    std::shared_ptr<RemoteManagementRun> m_run;
    std::shared_ptr<platform::ProgramThread> m_thread;
};

} // namespace zelt::engines::remote_management
