#pragma once

#include "engines/data_exchange/data_exchange_poller.h"
#include "engines/data_exchange/import_run.h"

#include <QMutex>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class WThreadInformation;

namespace zelt::sql {
class Connection;
}

// The main window's data-exchange engine: its two threads' Run handlers, its poller, the file and the
// progress window of the current job and a test run's found addresses, joined to the window's members.
// The quit sequence asks a running job to stop through the engine registry.
namespace zelt::ui {

class WMainBackground;

class DataExchangeWiring
{
public:
    // Registers the engine's stop request (it writes "UserCancellationRequest" into the job's dictionary).
    explicit DataExchangeWiring(WMainBackground &members);
    ~DataExchangeWiring();
    DataExchangeWiring(const DataExchangeWiring &) = delete;
    DataExchangeWiring &operator=(const DataExchangeWiring &) = delete;

    // WMain.ThreadDataExchangeFile: the source or target the job's dialog gave; empty when none was chosen.
    // Written by a start before its thread runs, read by the thread.
    QString ThreadDataExchangeFile;
    // WMain.WThreadDataExchangeInfo: the current job's progress window.
    QPointer<WThreadInformation> WThreadDataExchangeInfo;

    // What the data-exchange page does after a test run (no row chosen in its pop-ups, both signs
    // evaluated); the window sets it once its page and this wiring exist.
    std::function<void()> clearPageChoices;

    // WMain.ThreadDataExchangeCommunicationFoundData: the found addresses of the last test run.
    std::shared_ptr<const engines::data_exchange::FoundAddresses> ThreadDataExchangeCommunicationFoundData() const;

    // Whether a job goes on: one of the two threads runs or the poller is on (from the start, before
    // the file dialog, to the job's end).
    bool isJobRunning() const;

    // The handlers behind the members (see WMainBackground). The Run handlers go on the threads' workers,
    // each with its own profile connection, and take every input from the dictionary and the file.
    void ThreadDataImport_Run();
    void ThreadDataExport_Run();
    void TimerThreadDataExchange_Action() { m_poller.tick(); }

private:
    engines::data_exchange::DataExchangePollerHooks pollerHooks();
    // Runs a job's worker body with the job's dictionary and a profile connection of its own.
    void runWorker(const char *routine,
                   const std::function<void(platform::SharedDictionary &, sql::Connection &)> &run);
    void setFoundData(std::shared_ptr<const engines::data_exchange::FoundAddresses> found);

    WMainBackground &m_members;
    engines::data_exchange::DataExchangePoller m_poller;
    mutable QMutex m_foundMutex;
    std::shared_ptr<const engines::data_exchange::FoundAddresses> m_found;
};

} // namespace zelt::ui
