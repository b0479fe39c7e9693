/*
 * Implements the background members and the lookups on WMainBackground. Each member that has a
 * busy-test entry reports its state to EngineRegistry: a thread from run() until its handler
 * returns, a timer while it fires, and a connection while it is reported connected. Members are
 * found by object name among the direct children of WMainBackground, so each must be parented to
 * it directly. Stopping a thread's token asks that member's engine to stop through the registry.
 */
#include "ui/main/background_members.h"

#include <QThread>

namespace zelt::ui {

using engines::EngineMember;
using engines::EngineRegistry;

std::optional<EngineMember> registryMember(const QString &name)
{
    // A function-local static, built once on the first call. Only these eight names have an entry;
    // any other name, for instance "TimerThreadDataExchange", gets none.
    static const QHash<QString, EngineMember> members = {
        {QStringLiteral("ThreadSendMailing"), EngineMember::ThreadSendMailing},
        {QStringLiteral("SocketSendMailing"), EngineMember::SocketSendMailing},
        {QStringLiteral("ThreadRemoteManagement"), EngineMember::ThreadRemoteManagement},
        {QStringLiteral("TimerThreadRemoteManagement"), EngineMember::TimerThreadRemoteManagement},
        {QStringLiteral("SocketReceiveMailsRemoteManagement"),
         EngineMember::SocketReceiveMailsRemoteManagement},
        {QStringLiteral("SocketSendMailsRemoteManagement"), EngineMember::SocketSendMailsRemoteManagement},
        {QStringLiteral("ThreadDataImport"), EngineMember::ThreadDataImport},
        {QStringLiteral("ThreadDataExport"), EngineMember::ThreadDataExport},
    };
    // The lookup is an exact, case-sensitive match on the whole name.
    const auto found = members.constFind(name);
    if (found == members.constEnd())
        return std::nullopt;
    return *found;
}

// ---- EngineThread

namespace {

// The engine whose stop request ends a run on the thread of that member; none for the others, which
// end on their own.
std::optional<engines::Engine> engineOf(EngineMember member)
{
    // The socket members and TimerThreadRemoteManagement fall to the default case and get no stop
    // request.
    switch (member) {
    case EngineMember::ThreadSendMailing:
        return engines::Engine::SendMailing;
    case EngineMember::ThreadRemoteManagement:
        return engines::Engine::RemoteManagement;
    case EngineMember::ThreadDataImport:
    case EngineMember::ThreadDataExport:
        return engines::Engine::DataExchange;
    default:
        return std::nullopt;
    }
}

} // namespace

// A thread built with no member never touches the registry.
EngineThread::EngineThread(const QString &name, std::optional<EngineMember> member, QObject *parent)
    : QObject(parent), m_member(member)
{
    setObjectName(name);
}

EngineThread::~EngineThread()
{
    // m_thread stays null until the first run(). Otherwise this blocks until the worker has
    // returned, because the worker's lambda holds this.
    if (m_thread)
        m_thread->wait();
}

bool EngineThread::run()
{
    // exchange sets the flag and returns its old value. A second call while a run goes returns
    // false, so two quick starts produce only one worker.
    if (m_running.exchange(true))
        return false;
    // Registered before the worker starts, so a busy test made right after run() already sees it.
    if (m_member)
        EngineRegistry::instance().setActive(*m_member, true);
    // The program's end asks the engine to stop as the quit sequence does.
    const std::optional<engines::Engine> engine = m_member ? engineOf(*m_member) : std::nullopt;
    // Captures this, which stays valid because the destructor waits for the worker. The registry
    // entry is cleared before m_running drops, so a new run's setActive(true) cannot be
    // overwritten by the old run's false.
    m_thread = platform::makeProgramThread(objectName(), [this, engine](std::stop_token stop) {
        // If stop is requested while the handler runs, the callback asks the engine to stop. If it
        // was requested before, the callback runs at once on construction. The callback is removed
        // when the lambda ends.
        const std::stop_callback askEngine(stop, [engine] {
            if (engine)
                EngineRegistry::instance().requestStop(*engine);
        });
        engines::runGuarded([this] { m_run(); });
        if (m_member)
            EngineRegistry::instance().setActive(*m_member, false);
        m_running = false;
    });
    // Connected before start() so that even a handler that returns at once still emits finished.
    connect(m_thread->thread(), &QThread::finished, this, &EngineThread::finished);
    m_thread->start();
    return true;
}

bool EngineThread::wait(int timeoutMs)
{
    // Before any run this answers !m_running, which is true.
    if (!m_thread)
        return !m_running;
    return m_thread->wait(timeoutMs);
}

// ---- PollTimer

PollTimer::PollTimer(const QString &name, int mode, int periodMs, std::optional<EngineMember> member,
                     QObject *parent)
    : QObject(parent), m_mode(mode), m_member(member)
{
    setObjectName(name);
    m_timer.setInterval(periodMs);
    // In mode 1 the timer is single-shot. On its timeout the mode drops to 0 and update() stops
    // the timer and clears the registry entry before action is emitted. The handler therefore sees
    // the timer inactive and can set mode 1 again to rearm it.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_mode == 1) {
            m_mode = 0;
            update();
        }
        emit action();
    });
    // Applies the initial mode and enabled state; a timer built with mode 0 stays stopped.
    update();
}

void PollTimer::setMode(int mode)
{
    m_mode = mode;
    update();
}

void PollTimer::setPeriod(int periodMs)
{
    m_timer.setInterval(periodMs);
}

void PollTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void PollTimer::update()
{
    if (isActive()) {
        m_timer.setSingleShot(m_mode == 1);
        // Starts only a stopped timer, so a mode or enabled change on a timer already firing keeps
        // its current countdown.
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
    // The registry mirrors isActive() after every change, disabling included.
    if (m_member)
        EngineRegistry::instance().setActive(*m_member, isActive());
}

// ---- MailConnection

MailConnection::MailConnection(const QString &name, Protocol protocol, std::optional<EngineMember> member,
                               QObject *parent)
    : QObject(parent), m_protocol(protocol), m_member(member)
{
    setObjectName(name);
}

void MailConnection::setConnected(bool connected)
{
    // An atomic store, because the engine's thread reports here. Each report, repeated ones
    // included, is passed on to the registry.
    m_connected = connected;
    if (m_member)
        EngineRegistry::instance().setActive(*m_member, connected);
}

void MailConnection::ConnectionEstablished(const QString &greeting)
{
    // handler() looks the event up by name and gets a default Handler when none is bound.
    handler("ConnectionEstablished")(greeting);
}

void MailConnection::Error()
{
    handler("Error")();
}

void MailConnection::MailSent()
{
    handler("MailSent")();
}

void MailConnection::MessageSent(const platform::mail::SmtpMessage &message)
{
    handler("MessageSent")(message);
}

void MailConnection::ServerError(int code, const QString &text, const platform::mail::SmtpMessage &message)
{
    // Both ServerError overloads use the one key "ServerError", so the handler bound on a
    // connection must take the argument list of that connection's protocol.
    handler("ServerError")(code, text, message);
}

bool MailConnection::SendProgress(int bytesSent, int bytesLeft)
{
    // The first argument is the answer used when no handler is bound, as the header states.
    return handler("SendProgress").call(false, bytesSent, bytesLeft);
}

void MailConnection::LoginSuccessful()
{
    handler("LoginSuccessful")();
}

void MailConnection::MessageCount(int count)
{
    handler("MessageCount")(count);
}

void MailConnection::TopLinesRetrieved(int number, const QByteArray &message)
{
    handler("TopLinesRetrieved")(number, message);
}

void MailConnection::ServerError(int code, const QString &text, int number)
{
    handler("ServerError")(code, text, number);
}

void MailConnection::Disconnected()
{
    handler("Disconnected")();
}

// ---- WMainBackground

void WMainBackground::waitForThreads()
{
    // Waits with no time limit for each direct-child thread in turn; a thread that is not running
    // returns at once.
    for (EngineThread *member : findChildren<EngineThread *>(Qt::FindDirectChildrenOnly))
        member->wait(-1);
}

EngineThread *WMainBackground::thread(const QString &name) const
{
    // The three lookups return the first direct child of that type with that name, or nullptr.
    return findChild<EngineThread *>(name, Qt::FindDirectChildrenOnly);
}

PollTimer *WMainBackground::timer(const QString &name) const
{
    return findChild<PollTimer *>(name, Qt::FindDirectChildrenOnly);
}

MailConnection *WMainBackground::connection(const QString &name) const
{
    return findChild<MailConnection *>(name, Qt::FindDirectChildrenOnly);
}

} // namespace zelt::ui
