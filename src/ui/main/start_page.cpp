/*
 * Counts the start page's statistics on a worker thread, shows them through a poll timer, and
 * paints the activity line from the engine registry. start raises RunNumber in the shared
 * hand-over dictionary, turns the timer on and runs the thread, unless the thread is running or
 * the statistics were stopped. run takes the dictionary under the mutex, counts on its own
 * connections, and writes the texts, their run number and then Status; RunEnded is written last on
 * both success and failure. tick reads one snapshot and either shows texts that belong to the
 * latest start, stops once that run has ended, or restarts the thread for a start that came during
 * a run.
 */
#include "ui/main/start_page.h"

#include "app/generic_dialogues.h"
#include "engines/engine_registry.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "storage/contents/start_page_counts.h"
#include "storage/database_set.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/main_window_parts.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>

namespace zelt::ui {

namespace {

// Names of the worker thread and the poll timer in WMainBackground, followed by the keys of the
// hand-over dictionary.
const QString kThread = QStringLiteral("ThreadHomeScreenStatistics");
const QString kTimer = QStringLiteral("TimerThreadHomeScreenStatistics");
const QString kPart1 = QStringLiteral("StatisticsOutputPart1");
const QString kPart2 = QStringLiteral("StatisticsOutputPart2");
const QString kStatus = QStringLiteral("Status");
const QString kRunNumber = QStringLiteral("RunNumber");
const QString kRunStarted = QStringLiteral("RunStarted");
const QString kRunEnded = QStringLiteral("RunEnded");
const QString kTextsRun = QStringLiteral("StatisticsRunNumber");

// The mail settings a remote-management run needs, in the order they are tested.
const QColor kIdle(178, 243, 226);
// The activity box is filled with kWorking while any engine group is active and with kIdle while
// none is.
const QColor kWorking(255, 250, 138);

// Counts on connections of the calling thread and composes both texts; false with the reason.
bool countAndCompose(const QDateTime &now, QString *left, QString *right, QString *error)
{
    using storage::DatabaseFile;
    // Local connections are opened on every run. The first of the three that fails to open ends
    // the count with its error.
    sql::Connection profiles, lists, languages;
    if (!storage::openDatabaseFile(profiles, DatabaseFile::UserProfiles, error) ||
        !storage::openDatabaseFile(lists, DatabaseFile::MailingLists, error) ||
        !storage::openDatabaseFile(languages, DatabaseFile::MailingLanguages, error))
        return false;
    storage::contents::StartPageCounts counts;
    if (!storage::contents::countStartPageStatistics(profiles, lists, languages, now, &counts, error))
        return false;

    // The remote-management settings from the configuration feed the right-hand text along with
    // the subscription counts.
    const platform::SharedDictionary &config = App::ConfigDetails();
    texts::RemoteManagementSettings settings;
    settings.remoteManagementStatus = config.boolean(QStringLiteral("RemoteManagementStatus"));
    settings.remoteManagementRunAtIntervals =
        config.boolean(QStringLiteral("RemoteManagementRunAtIntervals"));
    settings.remoteManagementInterval = config.integer(QStringLiteral("RemoteManagementInterval"));
    settings.scheduledRedidazaStatus = config.boolean(QStringLiteral("ScheduledRedidazaStatus"));
    *left = texts::profilesListsLanguagesStatistics(counts.profilesListsLanguages);
    *right = texts::subscriptionsRemoteManagementStatistics(counts.subscriptions, settings, now);
    return true;
}

} // namespace

// ---- Statistics

HomeScreenStatistics::HomeScreenStatistics(WMainBackground &members) : m_members(members) {}

void HomeScreenStatistics::start(bool newDictionary)
{
    // A reference to the member, so a dictionary replaced here is the one tick reads.
    std::shared_ptr<platform::SharedDictionary> &dictionary =
        m_members.ThreadHomeScreenStatisticsCommunication;
    if (newDictionary || !dictionary)
        dictionary = std::make_shared<platform::SharedDictionary>();
    // Each start raises the wanted run; for example, RunNumber 3 becomes 4, and tick then shows
    // only texts tagged with run 4.
    dictionary->set(kRunNumber, dictionary->integer(kRunNumber) + 1);
    // The timer is enabled even when the thread cannot run now, so that tick can start the pending
    // run later.
    if (PollTimer *timer = m_members.timer(kTimer)) {
        timer->setMode(2);
        timer->setEnabled(true);
    }
    runThread(dictionary);
}

bool HomeScreenStatistics::runThread(const std::shared_ptr<platform::SharedDictionary> &dictionary)
{
    EngineThread *thread = m_members.thread(kThread);
    // A busy thread refuses here; the start is not lost, because tick sees RunStarted below
    // RunNumber and calls again.
    if (!thread || thread->isRunning())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // Once stopAndWait has set the flag, neither start nor tick can launch a run. The
        // dictionary is assigned under the lock because run reads it on the worker.
        if (m_stopped)
            return false;
        m_runDictionary = dictionary;
    }
    return thread->run();
}

bool HomeScreenStatistics::stopAndWait(int timeoutMs)
{
    {
        QMutexLocker lock(&m_mutex);
        // The flag is set before the timer is disabled and before the wait, so no start that comes
        // meanwhile runs the thread again.
        m_stopped = true;
    }
    if (PollTimer *timer = m_members.timer(kTimer))
        timer->setEnabled(false);
    EngineThread *thread = m_members.thread(kThread);
    // With no thread there is nothing to wait for; otherwise the result of the bounded wait is
    // returned.
    return !thread || thread->wait(timeoutMs);
}

void HomeScreenStatistics::run()
{
    std::shared_ptr<platform::SharedDictionary> dictionary;
    {
        QMutexLocker lock(&m_mutex);
        // Copying the shared pointer keeps this run's dictionary alive even if start replaces the
        // member.
        dictionary = m_runDictionary;
    }
    if (!dictionary)
        return;
    // The run keeps the number it began with. If a start raises RunNumber from 4 to 5 mid-run, the
    // texts are still tagged 4 and tick will not show them.
    const qint64 run = dictionary->integer(kRunNumber);
    dictionary->set(kRunStarted, run);
    const QDateTime now = QDateTime::currentDateTime();
    QString left, right, error;
    if (countAndCompose(now, &left, &right, &error)) {
        // The texts first, their run and the status last: the poller never sees half a pair.
        dictionary->set(kPart1, left);
        dictionary->set(kPart2, right);
        dictionary->set(kTextsRun, run);
        dictionary->set(kStatus, 1);
    } else {
        MyLog::AddEntry(QStringLiteral("Warning"),
                        QStringLiteral("WMain.ThreadHomeScreenStatistics_Run: ") + error, false);
    }
    // RunEnded is written whether or not the count succeeded, so tick can stop polling after a
    // failed run.
    dictionary->set(kRunEnded, run);
}

void HomeScreenStatistics::tick()
{
    const std::shared_ptr<platform::SharedDictionary> dictionary =
        m_members.ThreadHomeScreenStatisticsCommunication;
    PollTimer *timer = m_members.timer(kTimer);
    if (!dictionary || !timer)
        return;
    const QVariantMap state = dictionary->snapshot();
    // Status can still be 1 from an earlier run, so the texts' run must also equal RunNumber. For
    // example, RunNumber 5 with StatisticsRunNumber 5 is shown; StatisticsRunNumber 4 is not.
    const qint64 wanted = state.value(kRunNumber).toLongLong();
    if (state.value(kStatus).toLongLong() == 1 && state.value(kTextsRun).toLongLong() == wanted) {
        auto *left = m_members.window().control<QLabel>(QStringLiteral("Tab1STOverallStatistics2"));
        auto *right = m_members.window().control<QLabel>(QStringLiteral("Tab1STOverallStatistics3"));
        // If a label is missing, the timer stays on and the next tick tries again.
        if (!left || !right)
            return;
        left->setText(state.value(kPart1).toString());
        right->setText(state.value(kPart2).toString());
        timer->setEnabled(false);
        return;
    }
    // The latest run ended without texts: the labels keep what they show.
    if (state.value(kRunEnded).toLongLong() >= wanted) {
        timer->setEnabled(false);
        return;
    }
    // A start that came while an earlier run went gets its own run now.
    if (state.value(kRunStarted).toLongLong() < wanted)
        runThread(dictionary);
}

void startStatisticsWhileStartPageShown(MainWindowParts &window)
{
    // Page index 0 of the contents panel is treated as the start page; any other page starts
    // nothing.
    if (TabPanel *contents = window.TPContents(); contents && contents->value() == 0)
        window.background().homeScreenStatistics().start();
}

// ---- Activity line

void updateActivityLine(MainWindowParts &window)
{
    using engines::EngineMember;
    const engines::EngineRegistry &registry = engines::EngineRegistry::instance();
    const auto active = [&registry](EngineMember member) { return registry.isActive(member); };
    texts::RunningEngines running;
    // Each group counts as running when any of its threads or sockets is active in the registry.
    running.mailing = active(EngineMember::ThreadSendMailing) || active(EngineMember::SocketSendMailing);
    running.remoteManagement = active(EngineMember::ThreadRemoteManagement) ||
                               active(EngineMember::SocketReceiveMailsRemoteManagement) ||
                               active(EngineMember::SocketSendMailsRemoteManagement);
    running.dataExchange = active(EngineMember::ThreadDataImport) || active(EngineMember::ThreadDataExport);
    // The line is idle only when no group runs; this choice sets both the box colour and the text.
    const bool idle = !running.mailing && !running.remoteManagement && !running.dataExchange;

    if (auto *box = window.control<Rectangle>(QStringLiteral("Tab1Rectangel1")))
        box->setFillColor(idle ? kIdle : kWorking);
    if (auto *line = window.control<QLabel>(QStringLiteral("Tab1STOverallStatistics1")))
        line->setText(texts::activityLine(running));
}

} // namespace zelt::ui
