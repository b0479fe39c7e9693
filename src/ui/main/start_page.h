#pragma once

#include "platform/shared_dictionary.h"

#include <QMutex>

#include <memory>

namespace zelt::ui {
class MainWindowParts;
}

// The start page's engines: the statistics counted on a worker thread and shown by their poller, the
// activity line rewritten every second, and the remote-management run started by hand.
namespace zelt::ui {

class WMainBackground;

// The start page's statistics. A start asks for a new run by number; the worker counts on connections
// of its own and hands both texts over with the number of the run that made them; the poller shows
// them only when they belong to the latest start, so a start never shows the numbers of an earlier run.
// A start while a run goes runs once more after it; the thread never starts twice at once.
//
// Keys of the hand-over dictionary (WMain.ThreadHomeScreenStatisticsCommunication):
// "StatisticsOutputPart1", "StatisticsOutputPart2" and "Status" (1: the texts are complete) as the
// window reads them, and the run numbers "RunNumber" (the latest start), "RunStarted", "RunEnded" and
// "StatisticsRunNumber" (the run the texts come from).
class HomeScreenStatistics
{
public:
    explicit HomeScreenStatistics(WMainBackground &members);

    // The start steps: with newDictionary a new empty hand-over dictionary first; then the poller on
    // (repeating, enabled) and the thread run unless it runs already.
    void start(bool newDictionary = false);
    // WMain.ThreadHomeScreenStatistics_Run, on the worker thread: counts and hands the texts over. A run
    // whose count fails hands nothing over (the labels keep their texts) and logs a warning.
    void run();
    // WMain.TimerThreadHomeScreenStatistics_Action: shows the texts of the latest start in the two
    // labels and switches itself off; starts the thread again for a start that came during a run.
    void tick();
    // Stops the statistics for good (a restore is about to replace the files it reads): no later start
    // runs the thread, and a run still going is waited for, at most timeoutMs. False when it did not end.
    bool stopAndWait(int timeoutMs);

private:
    bool runThread(const std::shared_ptr<platform::SharedDictionary> &dictionary);

    WMainBackground &m_members;
    QMutex m_mutex;
    std::shared_ptr<platform::SharedDictionary> m_runDictionary; // the worker's, under m_mutex
    bool m_stopped = false;                                      // under m_mutex
};

// Starts a statistics run when the start page is the page shown; the engines call it at the end of
// their runs.
void startStatisticsWhileStartPageShown(MainWindowParts &window);

// WMain.TimerThreadHomeScreenStatus_Action: "Ready to use." on green while no engine works, else the
// list of working engines on yellow.
void updateActivityLine(MainWindowParts &window);

} // namespace zelt::ui
