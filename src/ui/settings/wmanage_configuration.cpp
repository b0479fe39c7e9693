#include "ui/settings/wmanage_configuration.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "app/menu_bar_main.h"
#include "app/my_configuration.h"
#include "app/my_identity.h"
#include "engines/engine_registry.h"
#include "engines/settings_mail_tools.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/network_status.h"
#include "platform/ticks.h"
#include "storage/backup.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_configuration.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/layout_builder.h"
#include "ui/common/refuse_while_busy.h"
#include "ui/main/background_members.h"
#include "ui/main/start_page.h"
#include "ui/main/wmain.h"
#include "ui/settings/setting_rules.h"
#include "ui/settings/settings_layout.h"
#include "ui/settings/wconfig_add_domain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QUrl>

using namespace zelt::ui;
using zelt::platform::SharedDictionary;

namespace {

constexpr QSize kContentSize(700, 600);
const QColor kBackground(0xE8, 0xE8, 0xE8);
const QColor kSignFrame(160, 160, 160);
const QColor kSignAcceptable(178, 243, 226);
const QColor kSignMissing(255, 112, 112);

// The ticks after which a connection check that has no result is abandoned.
constexpr qint64 kCheckLimitTicks = 600;
// The intervals of the remote-management pop-up, by row, in ticks.
constexpr qint64 kIntervalTicks[] = {36000, 72000, 108000, 144000, 180000, 216000};

QPointer<WManageConfiguration> s_current;

enum class EditorKind
{
    Text,
    Check,
    Popup,
    Interval, // the remote-management interval: its row stands for a number of ticks
};

// Which tool buttons an edit sets back to their idle captions.
enum Resets
{
    NoReset = 0,
    ResetIncoming = 1, // the incoming check and the mailbox clean-up
    ResetOutgoing = 2, // the outgoing check
    ResetAll = ResetIncoming | ResetOutgoing,
};

// The controls that remote management switches together.
const char *const kRemoteManagementDependents[] = {
    "CBRemoteManagementRunAtStartup",         "CBRemoteManagementRunAtIntervals", "LBDeclinedMailDomains",
    "BBDeclinedMailDomainsAdd",               "PMRemoteListActionAuthenticationPeriod",
    "CBKeepUsersWithoutSubscriptions",        "CBSafeErrorMessagesOnly",          "CBSendCopiesOfCommandMailReplies"};

const char *const kIncomingFields[] = {"TFSystemMailAccountAddress", "TFPOPServerAddress", "TFPOPPort",
                                       "TFPOPUserName", "TFPOPPassword"};
const char *const kOutgoingFields[] = {"TFSystemMailAccountAddress", "TFSMTPServerAddress", "TFSMTPPort",
                                       "TFSMTPUserName", "TFSMTPPassword"};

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

// A stored pop-up value as a row: a whole number among the rows, else no row.
int storedRow(const QVariant &value, int rows)
{
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok && n >= 0 && n < rows ? n : -1;
}

// The row of a stored interval in ticks; no row for any other value.
int intervalRow(const QVariant &value)
{
    bool ok = false;
    const qint64 ticks = value.toString().trimmed().toLongLong(&ok);
    for (int i = 0; ok && i < int(std::size(kIntervalTicks)); ++i) {
        if (kIntervalTicks[i] == ticks)
            return i;
    }
    return -1;
}

QString oneButton(QWidget *parent, const QString &headline, const QString &message, const QString &caption)
{
    return WGenericOneButtonDialogue::ShowMe(parent, headline, message, caption);
}

} // namespace

struct WManageConfiguration::Editor
{
    const char *control;
    const char *key;
    EditorKind kind;
    int resets = NoReset;
    // Bound to the editor pattern; false for the editors with a handler of their own.
    bool generic = true;
};

// Every editing control with its key, in the order of the pages.
static const WManageConfiguration::Editor kEditors[] = {
    {"TFSystemMailAccountAddress", "SystemMailAccountAddress", EditorKind::Text, ResetAll},
    {"TFPOPServerAddress", "POPServerAddress", EditorKind::Text, ResetIncoming},
    {"PMPOPConnectionMethod", "POPConnectionMethod", EditorKind::Popup, NoReset, false},
    {"TFPOPPort", "POPPort", EditorKind::Text, ResetIncoming},
    {"TFPOPUserName", "POPUserName", EditorKind::Text, ResetIncoming},
    {"PMPOPAuthenticationType", "POPAuthenticationType", EditorKind::Popup, ResetIncoming},
    {"TFPOPPassword", "POPPassword", EditorKind::Text, ResetIncoming},
    {"TFSMTPServerAddress", "SMTPServerAddress", EditorKind::Text, ResetOutgoing},
    {"PMSMTPConnectionMethod", "SMTPConnectionMethod", EditorKind::Popup, NoReset, false},
    {"TFSMTPPort", "SMTPPort", EditorKind::Text, ResetOutgoing},
    {"TFSMTPUserName", "SMTPUserName", EditorKind::Text, ResetOutgoing},
    {"TFSMTPPassword", "SMTPPassword", EditorKind::Text, ResetOutgoing},
    {"TFMailFromAddress", "MailFromAddress", EditorKind::Text},
    {"TFMailOrganization", "MailOrganization", EditorKind::Text},
    {"PMMailPriority", "MailPriority", EditorKind::Popup},
    {"TFCustomField1", "UsersCustomField1", EditorKind::Text},
    {"TFCustomField2", "UsersCustomField2", EditorKind::Text},
    {"TFCustomField3", "UsersCustomField3", EditorKind::Text},
    {"TFCustomField4", "UsersCustomField4", EditorKind::Text},
    {"TFCustomField5", "UsersCustomField5", EditorKind::Text},
    {"TFCustomField6", "UsersCustomField6", EditorKind::Text},
    {"TFAdminEMailAddress", "AdminEMailAddress", EditorKind::Text},
    {"CBRemoteManagementStatus", "RemoteManagementStatus", EditorKind::Check, NoReset, false},
    {"CBRemoteManagementRunAtStartup", "RemoteManagementRunAtStartup", EditorKind::Check},
    {"CBRemoteManagementRunAtIntervals", "RemoteManagementRunAtIntervals", EditorKind::Check, NoReset, false},
    {"PMRemoteManagementInterval", "RemoteManagementInterval", EditorKind::Interval, NoReset, false},
    {"PMRemoteListActionAuthenticationPeriod", "RemoteListActionAuthenticationPeriod", EditorKind::Popup},
    {"CBKeepUsersWithoutSubscriptions", "KeepUsersWithoutSubscriptions", EditorKind::Check},
    {"CBDeleteUnreliableUsers", "DeleteUnreliableUsers", EditorKind::Check},
    {"CBSafeErrorMessagesOnly", "SafeErrorMessagesOnly", EditorKind::Check},
    {"CBSendCopiesOfCommandMailReplies", "ForwardAllMails", EditorKind::Check, NoReset, false},
    {"TFCopiesOfCommandMailRepliesRecipient", "CopiesOfCommandMailRepliesRecipient", EditorKind::Text},
    {"CBSchedulerStatus", "ScheduledRedidazaStatus", EditorKind::Check, NoReset, false},
    {"CBUpdateAutoSearch", "UpdateAutoSearch", EditorKind::Check},
    {"PMDatabaseBackupInterval", "DatabaseBackupInterval", EditorKind::Popup},
    {"PMMailArchiveCleanup", "MailArchiveCleanup", EditorKind::Popup},
};

static const WManageConfiguration::Editor &editorOf(const char *control)
{
    for (const WManageConfiguration::Editor &editor : kEditors) {
        if (qstrcmp(editor.control, control) == 0)
            return editor;
    }
    Q_UNREACHABLE();
}

// A job of the window: its worker thread and the stop flag the worker honours.
struct WManageConfiguration::Job
{
    QThread *thread = nullptr;
    std::shared_ptr<std::atomic_bool> stop;

    bool running() const { return thread && thread->isRunning(); }
    void requestStop()
    {
        if (stop)
            stop->store(true);
    }
    void stopAndWait()
    {
        requestStop();
        if (thread) {
            thread->wait();
            delete thread;
            thread = nullptr;
        }
    }
    // Runs body on a new worker thread, after the previous worker of this job has ended.
    void start(std::function<void(const std::atomic_bool &)> body)
    {
        stopAndWait();
        stop = std::make_shared<std::atomic_bool>(false);
        const std::shared_ptr<std::atomic_bool> flag = stop;
        thread = QThread::create([body = std::move(body), flag] {
            zelt::engines::runGuarded([&] { body(*flag); });
        });
        thread->start();
    }
};

// ---- Building and opening

WManageConfiguration::WManageConfiguration(QWidget *parent)
    : QMainWindow(parent), m_check(std::make_unique<Job>()), m_cleanup(std::make_unique<Job>())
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
    applyEnabledStatesAtOpen();
    Event_Open();
    evaluateSigns();
    // Loading switched nothing on, so the first activation's work is done here, once.
    Event_Activate();
    s_current = this;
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

void WManageConfiguration::loadEditors()
{
    const SharedDictionary &config = App::ConfigDetails();
    for (const Editor &editor : kEditors) {
        QWidget *widget = control(QLatin1String(editor.control));
        if (!widget)
            continue;
        const QSignalBlocker quiet(widget);
        const QVariant stored = config.value(QLatin1String(editor.key));
        switch (editor.kind) {
        case EditorKind::Text:
            static_cast<QLineEdit *>(widget)->setText(stored.toString());
            break;
        case EditorKind::Check:
            static_cast<QCheckBox *>(widget)->setChecked(zelt::platform::variantToBool(stored));
            break;
        case EditorKind::Popup: {
            auto *popup = static_cast<QComboBox *>(widget);
            popup->setCurrentIndex(storedRow(stored, popup->count()));
            break;
        }
        case EditorKind::Interval:
            static_cast<QComboBox *>(widget)->setCurrentIndex(intervalRow(stored));
            break;
        }
    }
    if (auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"))) {
        const QSignalBlocker quiet(list);
        QList<QList<RecordListModel::Cell>> rows;
        for (const QString &entry : App::DeclinedMailDomains())
            rows.append({RecordListModel::Cell{.text = entry}});
        list->records()->setRows(rows);
    }
    if (auto *info = control<QLabel>(QStringLiteral("LBackupInfo"))) {
        const QFileInfo newest(zelt::storage::backupFilePath(zelt::storage::DatabaseFile::UserProfiles, 1));
        const QLocale locale;
        info->setText(newest.isFile() ? SayLastBackupDate() + QLatin1Char(' ') +
                                            locale.toString(newest.lastModified().date(), QLocale::LongFormat) +
                                            QLatin1Char(' ') +
                                            locale.toString(newest.lastModified().time(), QLocale::LongFormat)
                                      : SayLastBackupDate() + QStringLiteral(" -"));
    }
}

void WManageConfiguration::bindEditors()
{
    for (const Editor &editor : kEditors) {
        if (!editor.generic)
            continue;
        QWidget *widget = control(QLatin1String(editor.control));
        const auto changed = [this, &editor] { editorChanged(editor); };
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            connect(edit, &QLineEdit::textChanged, this, changed);
        else if (auto *box = qobject_cast<QCheckBox *>(widget))
            connect(box, &QCheckBox::toggled, this, changed);
        else if (auto *popup = qobject_cast<QComboBox *>(widget))
            connect(popup, &QComboBox::currentIndexChanged, this, changed);
    }
}

void WManageConfiguration::applyEnabledStatesAtOpen()
{
    // The states the switches give the stored values, whatever order the values were set in.
    const bool remoteManagement = ticked(*this, "CBRemoteManagementStatus");
    for (const char *name : kRemoteManagementDependents) {
        if (QWidget *widget = control(QLatin1String(name)))
            widget->setEnabled(remoteManagement);
    }
    if (QWidget *interval = control(QStringLiteral("PMRemoteManagementInterval")))
        interval->setEnabled(remoteManagement && ticked(*this, "CBRemoteManagementRunAtIntervals"));
    if (QWidget *copies = control(QStringLiteral("TFCopiesOfCommandMailRepliesRecipient")))
        copies->setEnabled(remoteManagement && ticked(*this, "CBSendCopiesOfCommandMailReplies"));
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

// ---- The editor pattern and the signs

void WManageConfiguration::switchSaveOn()
{
    if (QWidget *save = control(QStringLiteral("BBSave")))
        save->setEnabled(true);
}

void WManageConfiguration::resetCaptions(int which)
{
    const auto idle = [this](const char *button, const QString &caption) {
        if (auto *b = control<QAbstractButton>(QLatin1String(button)))
            b->setText(caption);
    };
    if (which & ResetIncoming) {
        idle("BBCheckConnectionPOP", SayBBCheckConnectionPOP());
        idle("BBCleanMailAccount", SayBBCleanMailAccount());
    }
    if (which & ResetOutgoing)
        idle("BBCheckConnectionSMTP", SayBBCheckConnectionSMTP());
}

void WManageConfiguration::writeEditor(const Editor &editor)
{
    SharedDictionary &config = App::ConfigDetails();
    const QString key = QLatin1String(editor.key);
    QWidget *widget = control(QLatin1String(editor.control));
    switch (editor.kind) {
    case EditorKind::Text:
        config.set(key, static_cast<QLineEdit *>(widget)->text());
        break;
    case EditorKind::Check:
        config.set(key, static_cast<QCheckBox *>(widget)->isChecked());
        break;
    case EditorKind::Popup:
        if (const int chosen = static_cast<QComboBox *>(widget)->currentIndex(); chosen >= 0)
            config.set(key, chosen);
        break;
    case EditorKind::Interval:
        if (const int chosen = static_cast<QComboBox *>(widget)->currentIndex(); chosen >= 0)
            config.set(key, kIntervalTicks[chosen]);
        break;
    }
}

void WManageConfiguration::editorChanged(const Editor &editor)
{
    switchSaveOn();
    resetCaptions(editor.resets);
    writeEditor(editor);
    evaluateSigns();
}

void WManageConfiguration::setSign(const QString &sign, bool acceptable, const QStringList &keys)
{
    m_signs.insert(sign, acceptable);
    for (const QString &key : keys)
        MissingElements.insert(key, !acceptable);
    if (QWidget *canvas = control(sign))
        canvas->update();
}

void WManageConfiguration::evaluateSigns()
{
    using namespace zelt::ui::settings;
    const SharedDictionary &config = App::ConfigDetails();
    const auto other = [&](const char *field, const char *key) {
        return OtherAddress{text(*this, field), config.text(QLatin1String(key))};
    };
    const OtherAddress system = other("TFSystemMailAccountAddress", "SystemMailAccountAddress");
    const OtherAddress sender = other("TFMailFromAddress", "MailFromAddress");
    const OtherAddress admin = other("TFAdminEMailAddress", "AdminEMailAddress");
    const OtherAddress copies = other("TFCopiesOfCommandMailRepliesRecipient", "CopiesOfCommandMailRepliesRecipient");

    setSign(QStringLiteral("CSignTFSystemMailAccountAddress"),
            addressAcceptable(system.typed, true, {sender, admin, copies}), {QStringLiteral("SystemMailAccountAddress")});
    setSign(QStringLiteral("CSignTFAdminEMailAddress"), addressAcceptable(admin.typed, true, {system, sender, copies}),
            {QStringLiteral("AdminEMailAddress")});
    setSign(QStringLiteral("CSignTFMailFromAddress"), addressAcceptable(sender.typed, false, {system, admin, copies}),
            {QStringLiteral("MailFromAddress")});
    setSign(QStringLiteral("CSignCBSendCopiesOfCommandMailReplies"),
            !ticked(*this, "CBSendCopiesOfCommandMailReplies") ||
                addressAcceptable(copies.typed, true, {system, sender, admin}),
            {QStringLiteral("CopiesOfCommandMailRepliesRecipient")});

    const auto required = [this](const char *sign, const char *field, const char *key) {
        setSign(QLatin1String(sign), requiredTextAcceptable(text(*this, field)), {QLatin1String(key)});
    };
    required("CSignTFPOPServerAddress", "TFPOPServerAddress", "POPServerAddress");
    required("CSignTFPOPUserName", "TFPOPUserName", "POPUserName");
    required("CSignTFSMTPServerAddress", "TFSMTPServerAddress", "SMTPServerAddress");
    required("CSignTFSMTPUserName", "TFSMTPUserName", "SMTPUserName");
    required("CSignTFSMTPPassword", "TFSMTPPassword", "SMTPPassword");
    setSign(QStringLiteral("CSignPOPConnection"),
            methodAndPortAcceptable(row(*this, "PMPOPConnectionMethod"), text(*this, "TFPOPPort")),
            {QStringLiteral("POPConnectionMethod"), QStringLiteral("POPPort")});
    setSign(QStringLiteral("CSignSMTPConnection"),
            methodAndPortAcceptable(row(*this, "PMSMTPConnectionMethod"), text(*this, "TFSMTPPort")),
            {QStringLiteral("SMTPConnectionMethod"), QStringLiteral("SMTPPort")});
    setSign(QStringLiteral("CSignPOPAuthentication"),
            authenticationAcceptable(row(*this, "PMPOPAuthenticationType"), text(*this, "TFPOPPassword")),
            {QStringLiteral("POPAuthenticationType"), QStringLiteral("POPPassword")});
}

void WManageConfiguration::setRemoteManagementButton(bool enabled)
{
    if (WMain *main = WMain::current()) {
        if (QWidget *button = main->control(QStringLiteral("Tab1BBRemoteListManagement")))
            button->setEnabled(enabled);
    }
}

// ---- Editors with a handler of their own

void WManageConfiguration::methodChanged(const char *popup, const char *portField, const QString &plainPort,
                                         const QString &securePort)
{
    switchSaveOn();
    const int chosen = row(*this, popup);
    // The port field's own change handling writes the port and sets the captions back.
    if (auto *port = control<QLineEdit>(QLatin1String(portField)); port && chosen >= 0)
        port->setText(chosen == 0 ? plainPort : securePort);
    writeEditor(editorOf(popup));
    writeEditor(editorOf(portField));
    evaluateSigns();
}

void WManageConfiguration::PMPOPConnectionMethod_Change()
{
    methodChanged("PMPOPConnectionMethod", "TFPOPPort", QStringLiteral("110"), QStringLiteral("995"));
}

void WManageConfiguration::PMSMTPConnectionMethod_Change()
{
    methodChanged("PMSMTPConnectionMethod", "TFSMTPPort", QStringLiteral("25"), QStringLiteral("465"));
}

void WManageConfiguration::PMRemoteManagementInterval_Change()
{
    editorChanged(editorOf("PMRemoteManagementInterval"));
}

void WManageConfiguration::CBRemoteManagementStatus_Action()
{
    switchSaveOn();
    const bool on = ticked(*this, "CBRemoteManagementStatus");
    for (const char *name : kRemoteManagementDependents) {
        if (QWidget *widget = control(QLatin1String(name)))
            widget->setEnabled(on);
    }
    if (QWidget *copies = control(QStringLiteral("TFCopiesOfCommandMailRepliesRecipient")))
        copies->setEnabled(on && ticked(*this, "CBSendCopiesOfCommandMailReplies"));
    if (QWidget *interval = control(QStringLiteral("PMRemoteManagementInterval")))
        interval->setEnabled(on && ticked(*this, "CBRemoteManagementRunAtIntervals"));
    setRemoteManagementButton(on);
    if (!on) {
        // Runs the scheduler's own handler when it was ticked.
        if (auto *scheduler = control<QCheckBox>(QStringLiteral("CBSchedulerStatus")))
            scheduler->setChecked(false);
    }
    writeEditor(editorOf("CBRemoteManagementStatus"));
    evaluateSigns();
}

void WManageConfiguration::CBRemoteManagementRunAtIntervals_Action()
{
    switchSaveOn();
    const bool on = ticked(*this, "CBRemoteManagementRunAtIntervals");
    if (QWidget *interval = control(QStringLiteral("PMRemoteManagementInterval")))
        interval->setEnabled(on);
    if (!on) {
        if (auto *scheduler = control<QCheckBox>(QStringLiteral("CBSchedulerStatus")))
            scheduler->setChecked(false);
    }
    writeEditor(editorOf("CBRemoteManagementRunAtIntervals"));
    evaluateSigns();
}

void WManageConfiguration::CBSchedulerStatus_Action()
{
    switchSaveOn();
    writeEditor(editorOf("CBSchedulerStatus"));
    if (ticked(*this, "CBSchedulerStatus")) {
        // Each runs its own handler when it changes, as a click would.
        for (const char *name : {"CBRemoteManagementStatus", "CBRemoteManagementRunAtIntervals"}) {
            if (auto *box = control<QCheckBox>(QLatin1String(name)))
                box->setChecked(true);
        }
    }
    evaluateSigns();
}

void WManageConfiguration::CBSendCopiesOfCommandMailReplies_Action()
{
    switchSaveOn();
    if (QWidget *copies = control(QStringLiteral("TFCopiesOfCommandMailRepliesRecipient")))
        copies->setEnabled(ticked(*this, "CBSendCopiesOfCommandMailReplies"));
    writeEditor(editorOf("CBSendCopiesOfCommandMailReplies"));
    evaluateSigns();
}

void WManageConfiguration::BBNewsletter_Action()
{
    if (openUrlHook())
        openUrlHook()(App::MakerWebServer() + QStringLiteral("/Newsletter/"));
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

// ---- Connection checks

bool WManageConfiguration::mailFieldsComplete(const char *const *fields, int count)
{
    for (int i = 0; i < count; ++i) {
        if (text(*this, fields[i]).isEmpty()) {
            WFeatureRequiresConfiguration::ShowMe(nullptr);
            return false;
        }
    }
    return true;
}

bool WManageConfiguration::refuseMailTool()
{
    if (!zelt::platform::isNetworkAvailable()) {
        oneButton(this, SayProject::WindowNotificationDisconnectedFromNetworkHeadline(),
                  SayProject::WindowNotificationDisconnectedFromNetworkMessage(), Say1::Okay());
        return true;
    }
    return refuseWhileBusy(this, zelt::engines::BusyTest::Standard);
}

void WManageConfiguration::BBCheckConnectionPOP_Action()
{
    if (!mailFieldsComplete(kIncomingFields, int(std::size(kIncomingFields))) || refuseMailTool())
        return;
    startCheck(QStringLiteral("POP"));
}

void WManageConfiguration::BBCheckConnectionSMTP_Action()
{
    if (!mailFieldsComplete(kOutgoingFields, int(std::size(kOutgoingFields))) || refuseMailTool())
        return;
    startCheck(QStringLiteral("SMTP"));
}

void WManageConfiguration::startCheck(const QString &serverType)
{
    auto communication = std::make_shared<SharedDictionary>();
    ThreadCheckConnectionCommunication = communication;
    communication->set(QStringLiteral("StartTime"), zelt::platform::ticks());
    TimerThreadCheckConnection.start();
    communication->set(QStringLiteral("ServerType"), serverType);
    const auto copy = [&](const char *key, const QVariant &value) { communication->set(QLatin1String(key), value); };
    copy("SystemMailAccountAddress", text(*this, "TFSystemMailAccountAddress"));
    const bool incoming = serverType == QLatin1String("POP");
    if (incoming) {
        copy("POPServerAddress", text(*this, "TFPOPServerAddress"));
        copy("POPConnectionMethod", row(*this, "PMPOPConnectionMethod"));
        copy("POPPort", text(*this, "TFPOPPort"));
        copy("POPUserName", text(*this, "TFPOPUserName"));
        copy("POPAuthenticationType", row(*this, "PMPOPAuthenticationType"));
        copy("POPPassword", text(*this, "TFPOPPassword"));
    } else {
        copy("SMTPServerAddress", text(*this, "TFSMTPServerAddress"));
        copy("SMTPConnectionMethod", row(*this, "PMSMTPConnectionMethod"));
        copy("SMTPPort", text(*this, "TFSMTPPort"));
        copy("SMTPUserName", text(*this, "TFSMTPUserName"));
        copy("SMTPPassword", text(*this, "TFSMTPPassword"));
        copy("AdminEMailAddress", text(*this, "TFAdminEMailAddress"));
    }
    for (const char *button : {"BBCheckConnectionPOP", "BBCheckConnectionSMTP"})
        control(QLatin1String(button))->setEnabled(false);
    control(incoming ? QStringLiteral("BBCheckConnectionPOPCancel") : QStringLiteral("BBCheckConnectionSMTPCancel"))
        ->setEnabled(true);
    const QString body = MyIdentity::FullName();
    m_check->start([communication, body](const std::atomic_bool &stop) {
        zelt::engines::runConnectionCheck(*communication, stop, body);
    });
}

void WManageConfiguration::BBCheckConnectionPOPCancel_Action()
{
    if (ThreadCheckConnectionCommunication)
        ThreadCheckConnectionCommunication->set(QStringLiteral("UserCancellationRequest"), true);
}

void WManageConfiguration::BBCheckConnectionSMTPCancel_Action()
{
    BBCheckConnectionPOPCancel_Action();
}

void WManageConfiguration::endCheck(QAbstractButton *button, const QString &caption)
{
    button->setText(caption);
    control(QStringLiteral("BBCheckConnectionPOP"))->setEnabled(true);
    control(QStringLiteral("BBCheckConnectionSMTP"))->setEnabled(true);
    control(QStringLiteral("BBCheckConnectionPOPCancel"))->setEnabled(false);
    control(QStringLiteral("BBCheckConnectionSMTPCancel"))->setEnabled(false);
    TimerThreadCheckConnection.stop();
}

void WManageConfiguration::TimerThreadCheckConnection_Action()
{
    const std::shared_ptr<SharedDictionary> communication = ThreadCheckConnectionCommunication;
    auto *pop = control<QAbstractButton>(QStringLiteral("BBCheckConnectionPOP"));
    auto *smtp = control<QAbstractButton>(QStringLiteral("BBCheckConnectionSMTP"));
    if (!communication || !pop || !smtp)
        return;
    if (checkRunning()) {
        pop->setEnabled(false);
        smtp->setEnabled(false);
    }
    const QString type = communication->text(QStringLiteral("ServerType"));
    if (type == QLatin1String("POP")) {
        pop->setText(Say1::WorkingPleaseWait());
        const qint64 status = communication->integer(QStringLiteral("POPStatus"), 0);
        if (status == -1)
            endCheck(pop, SayServerConnectionFailed());
        else if (status == 10)
            endCheck(pop, SayServerConnectionOK());
    } else if (type == QLatin1String("SMTP")) {
        smtp->setText(Say1::WorkingPleaseWait());
        const qint64 status = communication->integer(QStringLiteral("SMTPStatus"), 0);
        if (status == -1)
            endCheck(smtp, SayServerConnectionFailed());
        else if (status == 10)
            smtp->setText(SayServerConnectedSendingMail());
        else if (status == 20)
            smtp->setText(SayServerMailSentOK());
        else if (status == 30)
            endCheck(smtp, SayServerConnectionOK());
    }
    const bool cancelled = communication->boolean(QStringLiteral("UserCancellationRequest"), false);
    const qint64 start = communication->integer(QStringLiteral("StartTime"), zelt::platform::ticks());
    if (cancelled || start + kCheckLimitTicks < zelt::platform::ticks()) {
        // Abandoned: both checks back to idle; the worker cuts its connection and logs nothing.
        m_check->requestStop();
        pop->setText(SayBBCheckConnectionPOP());
        smtp->setText(SayBBCheckConnectionSMTP());
        endCheck(pop, SayBBCheckConnectionPOP());
    }
}

// ---- Mailbox clean-up

void WManageConfiguration::BBCleanMailAccount_Action()
{
    if (!mailFieldsComplete(kIncomingFields, int(std::size(kIncomingFields))) || refuseMailTool())
        return;
    if (WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowCleanMailAccountHeadline(),
                                          SayProject::WindowCleanMailAccountMessage(), Say1::Proceed(),
                                          Say1::Cancel()) == QLatin1String("2"))
        return;
    auto communication = std::make_shared<SharedDictionary>();
    ThreadCleanMailAccountCommunication = communication;
    communication->set(QStringLiteral("StartTime"), zelt::platform::ticks());
    TimerThreadCleanMailAccount.start();
    communication->set(QStringLiteral("Status"), 0);
    communication->set(QStringLiteral("ServerType"), QStringLiteral("POP"));
    const auto copy = [&](const char *key, const QVariant &value) { communication->set(QLatin1String(key), value); };
    copy("SystemMailAccountAddress", text(*this, "TFSystemMailAccountAddress"));
    copy("POPServerAddress", text(*this, "TFPOPServerAddress"));
    copy("POPConnectionMethod", row(*this, "PMPOPConnectionMethod"));
    copy("POPPort", text(*this, "TFPOPPort"));
    copy("POPUserName", text(*this, "TFPOPUserName"));
    copy("POPAuthenticationType", row(*this, "PMPOPAuthenticationType"));
    copy("POPPassword", text(*this, "TFPOPPassword"));
    control(QStringLiteral("BBCleanMailAccount"))->setEnabled(false);
    control(QStringLiteral("BBCleanMailAccountCancel"))->setEnabled(true);
    m_cleanup->start([communication](const std::atomic_bool &stop) {
        zelt::engines::runMailboxCleanup(*communication, stop);
    });
}

void WManageConfiguration::BBCleanMailAccountCancel_Action()
{
    if (ThreadCleanMailAccountCommunication)
        ThreadCleanMailAccountCommunication->set(QStringLiteral("UserCancellationRequest"), true);
    m_cleanup->requestStop();
}

void WManageConfiguration::endCleanup(const QString &caption)
{
    control<QAbstractButton>(QStringLiteral("BBCleanMailAccount"))->setText(caption);
    control(QStringLiteral("BBCleanMailAccount"))->setEnabled(true);
    control(QStringLiteral("BBCleanMailAccountCancel"))->setEnabled(false);
    TimerThreadCleanMailAccount.stop();
    // The worker has set its final status and is ending.
    m_cleanup->stopAndWait();
}

void WManageConfiguration::TimerThreadCleanMailAccount_Action()
{
    const std::shared_ptr<SharedDictionary> communication = ThreadCleanMailAccountCommunication;
    auto *button = control<QAbstractButton>(QStringLiteral("BBCleanMailAccount"));
    if (!communication || !button)
        return;
    const QVariantMap state = communication->snapshot();
    const qint64 total = state.value(QStringLiteral("InboxTotalMessages")).toLongLong();
    switch (state.value(QStringLiteral("Status")).toInt()) {
    case 100:
        button->setText(SayServerConnecting());
        break;
    case 110:
        button->setText(SayServerConnectedCleaningInbox() + QLatin1Char(' ') +
                        QString::number(state.value(QStringLiteral("InboxMessagesLeft")).toLongLong()) +
                        QLatin1Char('/') + QString::number(total));
        break;
    case 89:
        endCleanup(total == 0 ? SayInboxNoMessages()
                              : SayMailAccountCleanedUp() + QStringLiteral(" (") + QString::number(total) +
                                    QLatin1Char(' ') + (total == 1 ? SayMessage() : SayMessages()) +
                                    QStringLiteral(") !"));
        break;
    case 94:
        endCleanup(SayServerConnectionFailed());
        break;
    case 99:
        endCleanup(SayBBCleanMailAccount());
        break;
    default:
        break;
    }
}

// ---- Reply queue

void WManageConfiguration::BBCleanCommandMailDatabase_Action()
{
    auto *button = control<QAbstractButton>(QStringLiteral("BBCleanCommandMailDatabase"));
    button->setEnabled(false);
    if (refuseWhileBusy(this, zelt::engines::BusyTest::Standard) ||
        WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowCleanInternalMailDBHeadline(),
                                          SayProject::WindowCleanInternalMailDBMessage(), Say1::Proceed(),
                                          Say1::Cancel()) == QLatin1String("2")) {
        button->setEnabled(true);
        return;
    }
    // The count and the deletion in one transaction: the number shown is the number removed.
    zelt::sql::Connection &archive = App::DBMailArchive();
    qint64 removed = -1;
    const bool done = archive.begin() &&
                      (removed = archive.count(QStringLiteral("SELECT COUNT(*) FROM CommandMails"))) >= 0 &&
                      archive.execute(QStringLiteral("DELETE FROM CommandMails")) && archive.commit();
    if (!done) {
        const int code = archive.errorCode();
        const QString message = archive.errorMessage();
        archive.rollback();
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WManageConfiguration.BBCleanCommandMailDatabase: DB engine error... ") +
                            QString::number(code) + QStringLiteral(": ") + message,
                        true);
        button->setEnabled(true);
        return;
    }
    button->setText(removed == 0 ? SayDatabaseNoRecords()
                                 : SayDatabaseCleanedUp() + QStringLiteral(" (") + QString::number(removed) +
                                       QLatin1Char(' ') + (removed == 1 ? SayRecord() : SayRecords()) +
                                       QStringLiteral(")."));
    button->setEnabled(true);
}

// ---- Declined domains

void WManageConfiguration::writeDeclinedDomains()
{
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    QStringList entries;
    for (int i = 0; list && i < list->records()->rowCount(); ++i)
        entries.append(list->records()->text(i, 0));
    App::SetDeclinedMailDomains(entries);
}

void WManageConfiguration::LBDeclinedMailDomains_Change()
{
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    if (QWidget *remove = control(QStringLiteral("BBDeclinedMailDomainsDelete")))
        remove->setEnabled(list && list->selectedRow() >= 0);
}

void WManageConfiguration::BBDeclinedMailDomainsAdd_Action()
{
    const QString entry = WConfigAddDomain::ShowMe(this);
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    if (entry == QLatin1String("*2") || entry.isEmpty() || !list)
        return;
    // Appended in place: the row the user had selected stays selected, and "-" with it.
    list->records()->appendRow({RecordListModel::Cell{.text = entry}});
    writeDeclinedDomains();
    switchSaveOn();
}

void WManageConfiguration::BBDeclinedMailDomainsDelete_Action()
{
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    if (!list)
        return;
    const int selected = list->modelRow(list->selectedRow());
    if (selected >= 0 &&
        WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowConfirmDeleteEntryHeadline(),
                                          SayProject::WindowConfirmDeleteEntryMessage(),
                                          SayProject::ButtonConfirmDeleteEntry(), Say1::Cancel()) == QLatin1String("1")) {
        QList<QList<RecordListModel::Cell>> rows;
        for (int i = 0; i < list->records()->rowCount(); ++i) {
            if (i != selected)
                rows.append(list->records()->row(i));
        }
        const QSignalBlocker quiet(list);
        list->records()->setRows(rows);
    }
    writeDeclinedDomains();
    switchSaveOn();
    control(QStringLiteral("BBDeclinedMailDomainsDelete"))->setEnabled(false);
}

// ---- Backups

bool WManageConfiguration::SetBackupControls()
{
    for (int generation = 1; generation <= 3; ++generation) {
        auto *button = control<QAbstractButton>(QStringLiteral("BBRestoreBackup") + QString::number(generation));
        if (!button)
            continue;
        const QFileInfo backup(zelt::storage::backupFilePath(zelt::storage::DatabaseFile::UserProfiles, generation));
        if (backup.isFile()) {
            button->setText(SayRestoreBackup() + QLatin1Char(' ') +
                            QLocale().toString(backup.lastModified().date(), QLocale::ShortFormat));
            button->setEnabled(true);
        } else {
            button->setText(SayNoBackupFound());
            button->setEnabled(false);
        }
    }
    return true;
}

void WManageConfiguration::restoreButton(int generation)
{
    QWidget *button = control(QStringLiteral("BBRestoreBackup") + QString::number(generation));
    button->setEnabled(false);
    if (!RestoreBackup(generation))
        button->setEnabled(true);
}

void WManageConfiguration::BBRestoreBackup1_Action()
{
    restoreButton(1);
}

void WManageConfiguration::BBRestoreBackup2_Action()
{
    restoreButton(2);
}

void WManageConfiguration::BBRestoreBackup3_Action()
{
    restoreButton(3);
}

bool WManageConfiguration::RestoreBackup(int generation)
{
    if (zelt::storage::missingBackupFile(generation)) {
        oneButton(this, SayProject::WindowNotificationBackupIncompleteHeadline(),
                  SayProject::WindowNotificationBackupIncompleteMessage(), Say1::Cancel());
        return false;
    }
    if (zelt::engines::EngineRegistry::instance().isBusy(zelt::engines::BusyTest::WithPoller)) {
        oneButton(this, SayProject::WindowNotificationBackupRunningThreadsHeadline(),
                  SayProject::WindowNotificationBackupRunningThreadsMessage(), Say1::Cancel());
        return false;
    }
    if (WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowConfirmRestoreBackupHeadline(),
                                          SayProject::WindowConfirmRestoreBackupMessage(), Say1::Proceed(),
                                          Say1::Cancel()) == QLatin1String("2"))
        return false;
    if (stopStatisticsHook())
        stopStatisticsHook()();

    const auto fail = [](const QString &reason) {
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WManageConfiguration.RestoreBackup: ") + reason, true);
        return false;
    };
    // Copying and checking six files takes a while: off the GUI thread, with the window kept open.
    m_restoring = true;
    QString error;
    bool prepared = false;
    QThread *worker = QThread::create([&] { prepared = zelt::storage::prepareRestore(generation, &error); });
    QEventLoop wait;
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    setEnabled(false);
    worker->start();
    if (!worker->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    setEnabled(true);
    m_restoring = false;
    if (!prepared)
        return fail(error);

    Databases::Disconnect();
    if (!zelt::storage::swapInRestoredFiles(&error)) {
        Databases::Connect();
        return fail(error);
    }
    MyLog::AddEntry(QStringLiteral("Info"), QStringLiteral("Internal databases successfully restored from backup."),
                    false);
    oneButton(this, SayProject::WindowNotificationRestartSoftwareAfterBackupHeadline(),
              SayProject::WindowNotificationRestartSoftwareAfterBackupMessage(), Say1::QuitAppNow());
    App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
    App::Quit(0);
    return true;
}

// ---- Texts and registration

#define ZELT_SETTINGS_TEXT_GETTER(Owner, Name, English)                                                      \
    QString Owner::Name(const QString &language)                                                             \
    {                                                                                                        \
        return zelt::texts::lookup(#Owner, #Owner "." #Name, English, language);                             \
    }
#define ZELT_WMANAGECONFIGURATION_GETTER(Name, English) ZELT_SETTINGS_TEXT_GETTER(WManageConfiguration, Name, English)
#define ZELT_WCONFIGADDDOMAIN_GETTER(Name, English) ZELT_SETTINGS_TEXT_GETTER(WConfigAddDomain, Name, English)
ZELT_WMANAGECONFIGURATION_TEXTS(ZELT_WMANAGECONFIGURATION_GETTER)
ZELT_WCONFIGADDDOMAIN_TEXTS(ZELT_WCONFIGADDDOMAIN_GETTER)

namespace zelt::ui {

QList<zelt::texts::TextEntry> settingsWindowTexts()
{
#define ZELT_WMANAGECONFIGURATION_ENTRY(Name, English)                                                       \
    zelt::texts::TextEntry{"WManageConfiguration", "WManageConfiguration." #Name, English},
#define ZELT_WCONFIGADDDOMAIN_ENTRY(Name, English)                                                           \
    zelt::texts::TextEntry{"WConfigAddDomain", "WConfigAddDomain." #Name, English},
    return {ZELT_WMANAGECONFIGURATION_TEXTS(ZELT_WMANAGECONFIGURATION_ENTRY)
                ZELT_WCONFIGADDDOMAIN_TEXTS(ZELT_WCONFIGADDDOMAIN_ENTRY)};
}

void RegisterSettingsWindow()
{
    App::SetWindowOpener(QStringLiteral("WManageConfiguration"), [](const QString &) { WManageConfiguration::open(); });
}

} // namespace zelt::ui
