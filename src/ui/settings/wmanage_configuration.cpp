#include "ui/settings/wmanage_configuration.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "app/menu_bar_main.h"
#include "app/my_configuration.h"
#include "app/my_identity.h"
#include "platform/log.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_configuration.h"
#include "ui/common/controls.h"
#include "ui/common/layout_builder.h"
#include "ui/main/background_members.h"
#include "ui/main/start_page.h"
#include "ui/main/wmain.h"
#include "ui/settings/settings_layout.h"
#include "ui/settings/wmanage_configuration_shared.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QUrl>

// The settings window's frame: building and opening, its events, Save, Close and the tasks menu, the hooks
// and the texts. The editors and signs, the mail tools, the declined domains and the backups have files of
// their own.

using namespace zelt::ui;
using namespace zelt::ui::settings_window;

namespace {

constexpr QSize kContentSize(700, 600);
const QColor kBackground(0xE8, 0xE8, 0xE8);
const QColor kSignFrame(160, 160, 160);
const QColor kSignAcceptable(178, 243, 226);
const QColor kSignMissing(255, 112, 112);

QPointer<WManageConfiguration> s_current;

} // namespace

namespace zelt::ui::settings_window {

QString text(const WManageConfiguration &window, const char *field)
{
    auto *edit = window.control<QLineEdit>(QLatin1String(field));
    return edit ? edit->text() : QString();
}

int row(const WManageConfiguration &window, const char *popup)
{
    auto *menu = window.control<QComboBox>(QLatin1String(popup));
    return menu ? menu->currentIndex() : -1;
}

bool ticked(const WManageConfiguration &window, const char *box)
{
    auto *check = window.control<QCheckBox>(QLatin1String(box));
    return check && check->isChecked();
}

QString oneButton(QWidget *parent, const QString &headline, const QString &message, const QString &caption)
{
    return WGenericOneButtonDialogue::ShowMe(parent, headline, message, caption);
}

} // namespace zelt::ui::settings_window

// ---- Building and opening

WManageConfiguration::WManageConfiguration(QWidget *parent)
    : QMainWindow(parent), m_check(std::make_unique<Job>(QStringLiteral("ThreadCheckConnection"))),
      m_cleanup(std::make_unique<Job>(QStringLiteral("ThreadCleanMailAccount")))
{
    setObjectName(QStringLiteral("WManageConfiguration"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SayConfiguration::GeneralSoftwareConfiguration());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    MenuBarMain::instance().installOn(this);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("WManageConfigurationContent"));
    content->setFixedSize(kContentSize);
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, kBackground);
    content->setPalette(palette);
    setCentralWidget(content);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    m_controls = std::make_unique<BuiltControls>(
        buildControls(layout::settingsWindowControls(), content, this, QString(), {}, nullptr));
    applyTabOrder(content);
    m_problems = m_controls->problems;
    for (const QString &problem : std::as_const(m_problems))
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WManageConfiguration.Build: ") + problem, false);

    for (const char *field : {"TFPOPPassword", "TFSMTPPassword"}) {
        if (auto *edit = control<QLineEdit>(QLatin1String(field)))
            edit->setEchoMode(QLineEdit::Password);
    }
    for (const QString &name : std::as_const(m_controls->names)) {
        if (auto *canvas = control<Canvas>(name)) {
            canvas->paint = [this, name](QPainter *g) {
                g->setPen(kSignFrame);
                g->drawRect(0, 0, 39, 19);
                g->fillRect(1, 1, 39, 19, signAcceptable(name) ? kSignAcceptable : kSignMissing);
            };
        }
    }
    TimerThreadCheckConnection.setInterval(100);
    TimerThreadCleanMailAccount.setInterval(100);
    connect(&TimerThreadCheckConnection, &QTimer::timeout, this, [this] { TimerThreadCheckConnection_Action(); });
    connect(&TimerThreadCleanMailAccount, &QTimer::timeout, this,
            [this] { TimerThreadCleanMailAccount_Action(); });

    // The controls' Open work: every editor shows its key, nothing is written and Save stays off.
    for (const Handler &open : std::as_const(m_controls->openHandlers))
        open();
    loadEditors();
    bindEditors();
    // The states the switches give the stored values, whatever order the values were set in.
    enableRemoteManagementControls(ticked(*this, "CBRemoteManagementStatus"));
    Event_Open();
    evaluateSigns();
    // Loading switched nothing on, so the first activation's work is done here, once.
    Event_Activate();
    s_current = this;
    // Quitting asks the window's close questions as closing it does.
    App::CloseOnQuit(this);
}

WManageConfiguration::~WManageConfiguration()
{
    stopJobs();
}

WManageConfiguration *WManageConfiguration::current()
{
    return s_current;
}

WManageConfiguration *WManageConfiguration::open()
{
    WManageConfiguration *window = s_current;
    if (!window)
        window = new WManageConfiguration;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget *WManageConfiguration::control(const QString &name) const
{
    return m_controls ? m_controls->byName.value(name) : nullptr;
}

QStringList WManageConfiguration::controlNames() const
{
    return m_controls ? m_controls->names : QStringList();
}

bool WManageConfiguration::signAcceptable(const QString &sign) const
{
    return m_signs.value(sign, control(sign) != nullptr);
}

void WManageConfiguration::Event_Open()
{
    MissingElements.clear();
    SetBackupControls();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const double half = area.height() / 2.0;
        move(area.left() + area.width() / 2 - kContentSize.width() / 2, area.top() + int(half - half / 100 * 70));
    }
}

void WManageConfiguration::Event_Activate()
{
    if (FlagSaveButtonStatus)
        return;
    if (QWidget *save = control(QStringLiteral("BBSave")))
        save->setEnabled(false);
    FlagSaveButtonStatus = true;
}

bool WManageConfiguration::Event_CancelClose()
{
    if (App::DataExchange().boolean(QStringLiteral("ForcedQuit"), false) || FlagCloseWindowImmediately)
        return false;
    const bool missing = std::any_of(MissingElements.cbegin(), MissingElements.cend(), [](bool v) { return v; });
    if (missing && WGenericTwoButtonDialogue::ShowMe(this, SayConfiguration::RequiredFieldsMissingHeadline(),
                                                      SayConfiguration::RequiredFieldsMissingMessage(),
                                                      SayConfiguration::ReturnToSettings(),
                                                      Say1::Ignore()) == QLatin1String("1"))
        return true;
    QWidget *save = control(QStringLiteral("BBSave"));
    if (save && save->isEnabled()) {
        if (WGenericTwoButtonDialogue::ShowMe(this, SayConfiguration::SaveChangesHeadline(),
                                              SayConfiguration::SaveChangesMessage(), Say1::SaveSettings(),
                                              Say1::Ignore()) == QLatin1String("1")) {
            MyIdentity::ConfigSave(false);
        } else {
            MyIdentity::ConfigLoad();
            setRemoteManagementButton(App::ConfigDetails().boolean(QStringLiteral("RemoteManagementStatus")));
        }
    }
    return false;
}

void WManageConfiguration::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    m_opened = true;
}

void WManageConfiguration::closeEvent(QCloseEvent *event)
{
    if (m_restoring || Event_CancelClose()) {
        event->ignore();
        return;
    }
    stopJobs();
    if (s_current == this)
        s_current = nullptr;
    event->accept();
}

void WManageConfiguration::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activate();
}

void WManageConfiguration::stopJobs()
{
    TimerThreadCheckConnection.stop();
    TimerThreadCleanMailAccount.stop();
    m_check->stopAndWait();
    m_cleanup->stopAndWait();
}

bool WManageConfiguration::checkRunning() const
{
    return m_check->running();
}

bool WManageConfiguration::cleanupRunning() const
{
    return m_cleanup->running();
}

std::function<void(const QString &)> &WManageConfiguration::openUrlHook()
{
    static std::function<void(const QString &)> hook = [](const QString &url) {
        QDesktopServices::openUrl(QUrl(url));
    };
    return hook;
}

std::function<void()> &WManageConfiguration::stopStatisticsHook()
{
    static std::function<void()> hook = [] {
        if (WMain *main = WMain::current())
            main->background().homeScreenStatistics().stopAndWait(30000);
    };
    return hook;
}

// ---- Save, Close and the tasks menu

void WManageConfiguration::BBSave_Action()
{
    const bool missing = std::any_of(MissingElements.cbegin(), MissingElements.cend(), [](bool v) { return v; });
    MyIdentity::ConfigSave(false);
    if (QWidget *save = control(QStringLiteral("BBSave")))
        save->setEnabled(missing);
    close();
}

void WManageConfiguration::BBClose_Action()
{
    close();
}

void WManageConfiguration::BBTasks_Open()
{
    auto *tasks = control<MenuButton>(QStringLiteral("BBTasks"));
    if (!tasks)
        return;
    for (const zelt::texts::SettingsTasksEntry &entry : zelt::texts::settingsTasksMenuEntries()) {
        if (entry.task == zelt::texts::SettingsTask::Separator)
            tasks->addDivider();
        else
            tasks->addRow(entry.text);
    }
}

void WManageConfiguration::BBTasks_Action()
{
    using zelt::texts::SettingsTask;
    auto *tasks = control<MenuButton>(QStringLiteral("BBTasks"));
    const QList<zelt::texts::SettingsTasksEntry> entries = zelt::texts::settingsTasksMenuEntries();
    if (!tasks || tasks->menuValue() < 0 || tasks->menuValue() >= entries.size())
        return;
    const SettingsTask task = entries.at(tasks->menuValue()).task;
    if (zelt::texts::settingsTaskAsksFirst(task) &&
        WGenericTwoButtonDialogue::ShowMe(this, SayConfiguration::ConfirmationQuestion(),
                                          SayConfiguration::ResetWarningMessage(), Say1::Proceed(),
                                          Say1::Cancel()) != QLatin1String("1"))
        return;
    bool replaced = false;
    switch (task) {
    case SettingsTask::Separator:
        return;
    case SettingsTask::PrintConfigurationSheet:
        MyConfiguration::PrintConfigurationSheet(this);
        return;
    case SettingsTask::SaveConfigurationSheet:
        MyConfiguration::SaveConfigurationSheet(this);
        return;
    case SettingsTask::ExportConfiguration:
        MyConfiguration::ExportAppSettingsDB(this);
        return;
    case SettingsTask::RestoreCurrentSettings:
        replaced = MyIdentity::ConfigLoad();
        break;
    case SettingsTask::ResetToFactoryDefaults:
        replaced = MyIdentity::ConfigReset();
        break;
    case SettingsTask::ImportConfiguration:
        if (!MyConfiguration::ImportAppSettingsDB(this))
            return;
        replaced = true;
        break;
    }
    setRemoteManagementButton(App::ConfigDetails().boolean(QStringLiteral("RemoteManagementStatus")));
    // A failed reload or reset has shown its error already.
    if (replaced)
        oneButton(this, SayConfiguration::ConfigurationLoadedHeadline(), SayConfiguration::ConfigurationLoadedMessage(),
                  Say1::Okay());
    reopen();
}

void WManageConfiguration::reopen()
{
    FlagCloseWindowImmediately = true;
    if (close())
        open();
}

// ---- Registration

namespace zelt::ui {

void RegisterSettingsWindow()
{
    App::SetWindowOpener(QStringLiteral("WManageConfiguration"), [](const QString &) { WManageConfiguration::open(); });
}

} // namespace zelt::ui
