#include "ui/main/wmain.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "platform/log.h"
#include "platform/startup_timeline.h"
#include "platform/ticks.h"
#include "ui/common/anchors.h"
#include "ui/common/controls.h"
#include "ui/common/layout_builder.h"
#include "ui/main/background_handlers.h"
#include "ui/main/data_exchange_wiring.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/member_builder.h"
#include "ui/main/page_refresh.h"
#include "ui/main/pages/page_data_exchange.h"
#include "ui/main/pages/page_languages.h"
#include "ui/main/pages/page_mail_archive.h"
#include "ui/main/pages/page_mailing_lists.h"
#include "ui/main/pages/page_redidaza.h"
#include "ui/main/pages/page_scheduler.h"
#include "ui/main/pages/page_start.h"
#include "ui/main/pages/page_templates.h"
#include "ui/main/pages/page_user_profiles.h"
#include "ui/main/start_page.h"
#include "ui/main/window_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include <utility>

using namespace zelt::ui;

namespace {

// The content area at the design size: every layout coordinate refers to it, and it is also the
// smallest size the window allows.
constexpr QSize kDesignSize(950, 634);
constexpr int kLargestSide = 32000;
const QColor kBackground(0xE8, 0xE8, 0xE8);

} // namespace

// The content area tells the window when its size changed, after Qt gave it the new size, and when it
// was painted: it covers the window, so the window itself may get no paint event at all (with the menu
// bar outside the window, as global menus place it).
class WMain::ContentArea : public QWidget
{
public:
    explicit ContentArea(WMain &window) : m_window(window) {}

protected:
    void resizeEvent(QResizeEvent *) override { m_window.contentResized(); }
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        m_window.contentPainted();
    }

private:
    WMain &m_window;
};

WMain::WMain(QWidget *parent)
    : QMainWindow(parent), m_trace(new HandlerTrace), m_resizeSettled(new QTimer(this))
{
    m_trace->setParent(this);
    setObjectName(QStringLiteral("WMain"));

    // The window's settings come before any member: title, menu bar, then the settings record.
    setWindowTitle(SayTitle());
    MenuBarMain::instance().installOn(this);
    auto *content = new ContentArea(*this);
    content->setObjectName(QStringLiteral("WMainContent"));
    content->setMinimumSize(kDesignSize);
    content->setMaximumSize(kLargestSide, kLargestSide);
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, kBackground);
    content->setPalette(palette);
    setCentralWidget(content);
    // The members' places are computed against this size.
    content->resize(kDesignSize);
    resize(layout()->minimumSize().expandedTo(kDesignSize));

    m_pages = {new PageStart(*this),        new PageRedidaza(*this),    new PageUserProfiles(*this),
               new PageMailingLists(*this), new PageMailArchive(*this), new PageLanguages(*this),
               new PageTemplates(*this),    new PageScheduler(*this),   new PageDataExchange(*this)};
    const QList<QWidget *> pages(m_pages.cbegin(), m_pages.cend());
    m_controls = std::make_unique<BuiltControls>(buildControls(layout::mainWindowControls(), content, this,
                                                               QStringLiteral("TPContents"), pages, m_trace));
    applyTabOrder(content);
    for (WMainPage *page : std::as_const(m_pages))
        page->controlsBuilt();
    m_background = new BackgroundHandlers(*this);
    // What a test run of the data-exchange engine leaves to its page.
    auto *dataExchangePage = static_cast<PageDataExchange *>(m_pages.value(8));
    m_background->dataExchange().clearPageChoices = [dataExchangePage] { dataExchangePage->clearChoices(); };
    // What the end of a run sent from the mailing page leaves to that page.
    auto *mailingPage = static_cast<PageRedidaza *>(m_pages.value(1));
    m_background->engines().sentMailingEnded = [mailingPage] { mailingPage->sentMailingEnded(); };
    m_problems = m_controls->problems + buildMembers(layout::mainWindowMembers(), *m_background, m_trace);
    for (const QString &problem : std::as_const(m_problems))
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WMain.Build: ") + problem, false);

    m_resizeSettled->setSingleShot(true);
    m_resizeSettled->setInterval(0);
    connect(m_resizeSettled, &QTimer::timeout, this, [this] { Event_Resized(); });
}

WMain::~WMain()
{
    // The engines' threads end before the window they report to goes.
    delete m_background;
    if (MainWindowParts::current() == this)
        App::SetDBStatus(nullptr);
}

WMain *WMain::current()
{
    return dynamic_cast<WMain *>(MainWindowParts::current());
}

QWidget *WMain::control(const QString &name) const
{
    static const QString prefix = QStringLiteral("WMain.");
    const QString bare = name.startsWith(prefix) ? name.mid(prefix.size()) : name;
    return m_controls ? m_controls->byName.value(bare) : nullptr;
}

QStringList WMain::controlNames() const
{
    return m_controls ? m_controls->names : QStringList();
}

TabPanel *WMain::TPContents() const
{
    return control<TabPanel>(QStringLiteral("TPContents"));
}

WMainPage *WMain::page(int number) const
{
    return m_pages.value(number - 1);
}

WMainBackground &WMain::background() const
{
    return *m_background;
}

zelt::engines::send_mailing::SendMailingEngine &WMain::sendEngine() const
{
    return m_background->engines().sendEngine();
}

zelt::engines::remote_management::RemoteManagementEngine &WMain::remoteManagementEngine() const
{
    return m_background->engines().remoteManagementEngine();
}

void WMain::Event_Close()
{
    App::Quit(0);
}

void WMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    for (const Handler &open : std::as_const(m_controls->openHandlers))
        open();
    zelt::platform::startupMark("main window's controls opened");
    Event_Open();
    zelt::platform::startupMark("main window opened");
}

void WMain::contentPainted()
{
    if (m_painted || !m_opened)
        return;
    m_painted = true;
    // Queued, so the painted frame reaches the screen before the first step runs.
    QTimer::singleShot(0, this, [this] {
        const QList<std::function<void()>> steps = std::exchange(m_afterFirstPaint, {});
        for (const std::function<void()> &step : steps)
            step();
    });
}

void WMain::afterFirstPaint(std::function<void()> step)
{
    if (m_painted)
        QTimer::singleShot(0, this, std::move(step));
    else
        m_afterFirstPaint.append(std::move(step));
}

void WMain::closeEvent(QCloseEvent *event)
{
    // Closing the window is a quit request; the quit sequence decides and ends the application.
    event->ignore();
    Event_Close();
}

void WMain::enterEvent(QEnterEvent *event)
{
    QMainWindow::enterEvent(event);
    Event_MouseEnter();
}

void WMain::contentResized()
{
    anchors::apply(contentArea());
    // Before the members exist there is nothing to re-place; a resize event without a new size (the
    // first showing) is no resize of the window.
    if (!m_background || contentArea()->size() == m_placedSize)
        return;
    m_placedSize = contentArea()->size();
    Event_Resizing();
    m_resizeSettled->start();
}

// ---- The window's own events and the handlers of the members on the window

void WMain::Event_Open()
{
    using namespace zelt::ui;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QRect(centredTopLeft(screen->geometry().size(), size()), size()));

    m_dbStatus.reset();
    App::SetDBStatus(&m_dbStatus);

    auto scheduler = std::make_shared<zelt::platform::SharedDictionary>();
    // Kept as the configuration holds it (a stored setting reads "True"/"False"); readers convert.
    scheduler->set(QStringLiteral("RunNow"),
                   App::ConfigDetails().value(QStringLiteral("RemoteManagementRunAtStartup")));
    scheduler->set(QStringLiteral("LastExecution"), zelt::platform::ticks());
    background().ThreadRemoteManagementSchedulerCommunication = scheduler;

    for (const char *poller : {"TimerThreadRemoteManagement", "TimerThreadDataExchange"}) {
        if (PollTimer *timer = background().timer(QString::fromLatin1(poller)))
            timer->setEnabled(false);
    }

    // The start page is shown first; the others are filled once the window is on the screen.
    zelt::ui::fillAfterFirstPaint(*this, Databases::kAllContentsPages);
}

void WMain::Event_Resizing()
{
    zelt::ui::placeForWindowSize(*this);
}

void WMain::Event_Resized()
{
    zelt::ui::placeForWindowSize(*this);
}

void WMain::Event_MouseEnter()
{
    zelt::ui::pageChecks(*this);
}

void WMain::BBQuit_Action()
{
    App::Quit(0);
}

void WMain::BBSettings_Action()
{
    App::ShowWindow(QStringLiteral("WManageConfiguration"));
}

void WMain::TPContents_Open()
{
    // The counting competes with the start for the processor; the window is shown first.
    afterFirstPaint([this] { background().homeScreenStatistics().start(true); });
}

void WMain::TPContents_Change()
{
    // No page is shown before its first fill.
    zelt::ui::fillWaitingPages(*this);
    zelt::ui::pageChecks(*this);
}

namespace zelt::ui {

void RegisterMainWindow()
{
    App::SetMainWindowFactory([] { return new WMain; });
    // The menu entries that show a page bring the main window to the front and change to the page as a
    // click on its tab does, so the page change runs its usual steps (the waiting pages' fill, the
    // page checks).
    static const std::pair<const char *, int> pages[] = {
        {"WMain.TabMailing", 1},      {"WMain.TabUserProfiles", 2}, {"WMain.TabLists", 3},
        {"WMain.TabArchive", 4},      {"WMain.TabLanguages", 5},    {"WMain.TabTemplates", 6},
        {"WMain.TabDataExchange", 8},
    };
    for (const auto &[name, index] : pages) {
        App::SetWindowOpener(QString::fromLatin1(name), [index](const QString &) {
            auto *window = qobject_cast<WMain *>(App::MainWindow());
            if (!window)
                window = qobject_cast<WMain *>(App::OpenMainWindow());
            if (!window)
                return;
            // Back from the dock as it was left: a maximised window stays maximised.
            if (window->isMinimized())
                window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
            if (TabPanel *contents = window->TPContents())
                contents->tabBar()->setCurrentIndex(index);
        });
    }
}

} // namespace zelt::ui
