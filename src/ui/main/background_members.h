#pragma once

#include "engines/engine_registry.h"
#include "platform/mail/smtp_server.h"
#include "platform/program_threads.h"
#include "platform/shared_dictionary.h"
#include "ui/common/handler_binding.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace zelt::ui {
class DataExchangeWiring;
class MainWindowParts;
class EngineWiring;
class HomeScreenStatistics;
} // namespace zelt::ui

// The main window's background members: the engines' threads, their pollers and timers, and the mail
// connections. Each knows its registry entry, so the busy test sees a thread run or a connection open
// without asking the window.
namespace zelt::ui {

// The busy-test entry of a member, by the member's name; none for members the busy test ignores.
std::optional<engines::EngineMember> registryMember(const QString &name);

// An engine's thread. Each run() runs the bound Run handler once on a worker thread of its own; the
// handler must reach no widget. Priority and stack size are the platform's defaults for every thread.
class EngineThread : public QObject
{
    Q_OBJECT

public:
    EngineThread(const QString &name, std::optional<engines::EngineMember> member, QObject *parent = nullptr);
    // Waits for a run still going: the handler's owner must outlive it.
    ~EngineThread() override;

    // The handler each run() calls; bound once when the window is built.
    void setRunHandler(const Handler &handler) { m_run = handler; }
    // The same for every engine thread: normal priority, the platform's stack size.
    int priority() const { return 5; }
    int stackSize() const { return 0; }

    // True from run() until the handler has returned.
    bool isRunning() const { return m_running; }
    // Starts the handler on a new worker thread; false (and nothing started) while a run still goes.
    bool run();
    // Waits until the current run has ended; false when timeoutMs passed first.
    bool wait(int timeoutMs);

signals:
    // The handler returned (emitted on the thread that owns this object).
    void finished();

private:
    std::optional<engines::EngineMember> m_member;
    Handler m_run;
    std::shared_ptr<platform::ProgramThread> m_thread;
    std::atomic_bool m_running{false};
};

// A timer with a mode: 0 not running, 1 fires once (then mode 0), 2 fires every period while enabled.
// It fires only while its mode is not 0 and it is enabled.
class PollTimer : public QObject
{
    Q_OBJECT

public:
    PollTimer(const QString &name, int mode, int periodMs, std::optional<engines::EngineMember> member,
              QObject *parent = nullptr);

    // Setting the mode starts or stops the timer (with the enabled state); the period is in milliseconds.
    int mode() const { return m_mode; }
    void setMode(int mode);
    int period() const { return m_timer.interval(); }
    void setPeriod(int periodMs);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Whether the timer fires: mode not 0 and enabled.
    bool isActive() const { return m_mode != 0 && m_enabled; }

signals:
    void action();

private:
    void update();

    QTimer m_timer;
    int m_mode = 0;
    bool m_enabled = true;
    std::optional<engines::EngineMember> m_member;
};

// A mail connection of an engine (SMTP or POP3). The engine's thread owns the transport; it reports the
// connection's state here and raises the connection's events, which call the bound handlers on that
// thread. Created with no server and not connected.
class MailConnection : public QObject
{
    Q_OBJECT

public:
    enum class Protocol
    {
        Smtp,
        Pop3,
    };

    MailConnection(const QString &name, Protocol protocol, std::optional<engines::EngineMember> member,
                   QObject *parent = nullptr);

    Protocol protocol() const { return m_protocol; }
    // The secure protocol a secure connection uses (2: the platform's current TLS).
    int connectionType() const { return m_connectionType; }
    void setConnectionType(int type) { m_connectionType = type; }
    bool isSecure() const { return m_secure; }
    void setSecure(bool secure) { m_secure = secure; }
    QString certificatePassword() const { return m_certificatePassword; }
    void setCertificatePassword(const QString &password) { m_certificatePassword = password; }

    bool isConnected() const { return m_connected; }
    // The engine reports the connection opened or closed; any thread.
    void setConnected(bool connected);

    // Binds an event's handler; the window's build does it once, before any engine starts.
    void setHandler(const QString &event, const Handler &handler) { m_handlers.insert(event, handler); }

    // SMTP events.
    void ConnectionEstablished(const QString &greeting);
    void Error();
    void MailSent();
    void MessageSent(const platform::mail::SmtpMessage &message);
    void ServerError(int code, const QString &text, const platform::mail::SmtpMessage &message);
    // Returns the handler's answer (false when none is bound).
    bool SendProgress(int bytesSent, int bytesLeft);
    // POP3 events.
    void LoginSuccessful();
    void MessageCount(int count);
    void TopLinesRetrieved(int number, const QByteArray &message);
    void ServerError(int code, const QString &text, int number);
    void Disconnected();

private:
    Handler handler(const char *event) const { return m_handlers.value(QString::fromLatin1(event)); }

    Protocol m_protocol;
    std::optional<engines::EngineMember> m_member;
    int m_connectionType = 2;
    bool m_secure = false;
    QString m_certificatePassword;
    std::atomic_bool m_connected{false};
    QHash<QString, Handler> m_handlers;
};

// The window's background members and the hand-over dictionaries of their engines. The members are
// children of this object; the handlers of their events and the engines' wirings live in the object the
// window builds from this (WMainBackground's implementation), so the wirings below it know only this.
class WMainBackground : public QObject
{
    Q_OBJECT

public:
    explicit WMainBackground(MainWindowParts &window) : m_window(window) {}

    MainWindowParts &window() const { return m_window; }
    // The start page's statistics: its starts, its worker's run and its poller.
    virtual HomeScreenStatistics &homeScreenStatistics() const = 0;
    // The mail engines (delivery and remote management) that the members drive.
    virtual EngineWiring &engines() const = 0;
    // The data-exchange engine: its job's file, progress window and found addresses, its poller.
    virtual DataExchangeWiring &dataExchange() const = 0;

    // Members by name, or nullptr.
    EngineThread *thread(const QString &name) const;
    PollTimer *timer(const QString &name) const;
    MailConnection *connection(const QString &name) const;

    // Hand-over dictionaries: each starter puts a new one here; empty until the first start. The mailing
    // engine keeps its own (SendMailingEngine::ThreadSendMailingCommunication).
    std::shared_ptr<platform::SharedDictionary> ThreadRemoteManagementCommunication;
    std::shared_ptr<platform::SharedDictionary> ThreadRemoteManagementSchedulerCommunication;
    std::shared_ptr<platform::SharedDictionary> ThreadDataExchangeCommunication;
    std::shared_ptr<platform::SharedDictionary> ThreadHomeScreenStatisticsCommunication;

protected:
    // Waits for every thread still running; called by the implementation before its wirings go.
    void waitForThreads();

private:
    MainWindowParts &m_window;
};

} // namespace zelt::ui
