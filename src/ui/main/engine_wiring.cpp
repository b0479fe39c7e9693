#include "ui/main/engine_wiring.h"

#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_refresh.h"
#include "ui/main/start_page.h"
#include "ui/progress/wthread_information.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <algorithm>

namespace zelt::ui {

namespace {

namespace rm = engines::remote_management;
namespace sm = engines::send_mailing;

const QString kPoller = QStringLiteral("TimerThreadRemoteManagement");
const QString kScheduler = QStringLiteral("TimerThreadRemoteManagementScheduler");
const QString kSendPoller = QStringLiteral("TimerThreadSendMailing");
const QString kStartButton = QStringLiteral("Tab1BBRemoteListManagement");
// How much higher a remote-management progress window is than the others; a run started by hand thus
// reaches 120 pixels higher, clear of a mailing's window.
constexpr int kTaller = 120;

void setStartButtonEnabled(MainWindowParts &window, bool enabled)
{
    if (QWidget *button = window.control(kStartButton))
        button->setEnabled(enabled);
}

void refreshProfilesAndArchive()
{
    Databases::ContentsGet(false, true, false, true, false, false, false, false);
}

bool settingsWindowVisible()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *window) {
        return window->objectName() == QLatin1String("WManageConfiguration") && window->isVisible();
    });
}

// The wiring whose engines the progress windows reach: a window made while an older one still goes
// takes over, and the older one's end leaves it in place.
EngineWiring *s_providing = nullptr;

} // namespace

EngineWiring::EngineWiring(WMainBackground &members)
    : m_members(members), m_sendPoller(m_sendEngine, sendHooks()),
      m_remotePoller(m_remoteEngine, remoteHooks())
{
    WThreadInformation::setCommunicationProvider(
        [this](const QString &origin) -> std::shared_ptr<platform::SharedDictionary> {
            if (origin == QLatin1String("SendMailing"))
                return m_sendEngine.ThreadSendMailingCommunication();
            if (origin == QLatin1String("RemoteManagement"))
                return m_members.ThreadRemoteManagementCommunication;
            if (origin == QLatin1String("DataExchange"))
                return m_members.ThreadDataExchangeCommunication;
            return nullptr;
        });
    s_providing = this;
}

EngineWiring::~EngineWiring()
{
    if (s_providing != this)
        return;
    WThreadInformation::setCommunicationProvider({});
    s_providing = nullptr;
}

sm::SendMailingPollerHooks EngineWiring::sendHooks()
{
    sm::SendMailingPollerHooks hooks;
    hooks.view = [this]() -> engines::ProgressView * { return WThreadSendMailingInfo.data(); };
    hooks.disableTimer = [this] {
        if (PollTimer *timer = m_members.timer(kSendPoller))
            timer->setEnabled(false);
    };
    hooks.restartTimer = [this] {
        if (PollTimer *timer = m_members.timer(kSendPoller))
            timer->setPeriod(100);
    };
    hooks.clearMailingPage = [this] {
        if (sentMailingEnded)
            sentMailingEnded();
    };
    hooks.refreshLists = refreshProfilesAndArchive;
    hooks.startPageStatistics = [this] { startStatisticsWhileStartPageShown(m_members.window()); };
    return hooks;
}

rm::RemoteManagementPollerHooks EngineWiring::remoteHooks()
{
    rm::RemoteManagementPollerHooks hooks;
    hooks.createWindow = [this](bool automatic) { createRemoteManagementWindow(automatic); };
    hooks.view = [this]() -> engines::ProgressView * { return WThreadRemoteManagementInfo.data(); };
    hooks.refreshLists = refreshProfilesAndArchive;
    hooks.enableStartButton = [this] { setStartButtonEnabled(m_members.window(), true); };
    hooks.startPageStatistics = [this] { startStatisticsWhileStartPageShown(m_members.window()); };
    hooks.disableTimer = [this] {
        if (PollTimer *timer = m_members.timer(kPoller))
            timer->setEnabled(false);
    };
    hooks.enableScheduler = [this] {
        if (PollTimer *timer = m_members.timer(kScheduler))
            timer->setEnabled(true);
    };
    hooks.schedulerCommunication = [this] { return m_members.ThreadRemoteManagementSchedulerCommunication; };
    return hooks;
}

rm::SchedulerHooks EngineWiring::schedulerHooks()
{
    rm::SchedulerHooks hooks;
    hooks.settingsWindowVisible = settingsWindowVisible;
    hooks.unsavedProfileEdits = [this] {
        return m_members.window().DBStatus().boolean(QStringLiteral("UnsavedActionsTabUserProfiles"));
    };
    hooks.switchPollerOn = [this] {
        if (PollTimer *timer = m_members.timer(kPoller)) {
            timer->setMode(2);
            timer->setEnabled(true);
        }
    };
    hooks.disableStartButton = [this] { setStartButtonEnabled(m_members.window(), false); };
    hooks.disableSchedulerTimer = [this] {
        if (PollTimer *timer = m_members.timer(kScheduler))
            timer->setEnabled(false);
    };
    hooks.runThread = [this] {
        EngineThread *thread = m_members.thread(QStringLiteral("ThreadRemoteManagement"));
        return thread && thread->run();
    };
    hooks.communication = &m_members.ThreadRemoteManagementCommunication;
    return hooks;
}

rm::SchedulerDecision EngineWiring::TimerThreadRemoteManagementScheduler_Action()
{
    // The window's opening makes the scheduler's dictionary; before it there is nothing to decide.
    const std::shared_ptr<platform::SharedDictionary> scheduler =
        m_members.ThreadRemoteManagementSchedulerCommunication;
    if (!scheduler)
        return rm::SchedulerDecision::NotDue;
    const rm::SchedulerDecision decision =
        rm::TimerThreadRemoteManagementScheduler_Action(m_remoteEngine, *scheduler, schedulerHooks());
    if (decision == rm::SchedulerDecision::Started)
        remoteManagementRunStarted();
    return decision;
}

void EngineWiring::remoteManagementRunStarted()
{
    m_sendEngine.setRemoteManagementCommunication(m_remoteEngine.ThreadRemoteManagementCommunication());
}

void EngineWiring::createRemoteManagementWindow(bool automatic)
{
    auto *window = new WThreadInformation;
    window->ShowMe(QStringLiteral("RemoteManagement"));
    // The information label keeps its distance to all four edges, so it grows with the window. A
    // window in its corner grows upwards: its lower edge stays where it was put.
    window->resize(window->width(), window->height() + kTaller);
    // An automatic run's window is parked at the bottom edge: only its top shows until the mouse
    // brings it up.
    if (automatic)
        window->park();
    window->setWindowTitle(WThreadInformation::SayTitle() + WThreadInformation::SayTitleRemoteManagement());
    WThreadRemoteManagementInfo = window;
}

} // namespace zelt::ui
