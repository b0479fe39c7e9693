/*
 * Keeps, under one mutex, a process-wide record of which engine members are active, each engine's
 * stop request, the mailing each engine is sending and the mailing endings not yet settled.
 * setActive and reset signal activityChanged after releasing the lock, and waitWhileRunning
 * listens to it. A separate mutex guards the handler for errors a worker did not handle.
 */
#include "engines/engine_registry.h"

#include "platform/ticks.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace zelt::engines {
namespace {

using M = EngineMember;

// The enum value indexes m_active, and the scans cast indexes back, so members are read as 0 to
// kEngineMemberCount minus one.
int indexOf(EngineMember member)
{
    return static_cast<int>(member);
}

// The members each busy-test variant counts.
bool counts(BusyTest test, EngineMember member)
{
    // Standard leaves out only the remote-management timer, Save also the export thread,
    // MailEngines counts just five sending and receiving members, WithPoller counts every one.
    switch (test) {
    case BusyTest::Standard:
        return member != M::TimerThreadRemoteManagement;
    case BusyTest::WithPoller:
        return true;
    case BusyTest::MailEngines:
        return member == M::ThreadSendMailing || member == M::SocketSendMailing ||
               member == M::ThreadRemoteManagement || member == M::SocketReceiveMailsRemoteManagement ||
               member == M::SocketSendMailsRemoteManagement;
    case BusyTest::Save:
        return member != M::TimerThreadRemoteManagement && member != M::ThreadDataExport;
    }
    return false;
}

// The members that make an engine count as running for the quit sequence.
bool belongsTo(Engine engine, EngineMember member)
{
    // Unlike Standard and Save, the remote-management timer counts here, so an engine waiting on
    // its timer still runs.
    switch (engine) {
    case Engine::SendMailing:
        return member == M::ThreadSendMailing || member == M::SocketSendMailing;
    case Engine::RemoteManagement:
        return member == M::ThreadRemoteManagement || member == M::TimerThreadRemoteManagement ||
               member == M::SocketReceiveMailsRemoteManagement ||
               member == M::SocketSendMailsRemoteManagement;
    case Engine::DataExchange:
        return member == M::ThreadDataImport || member == M::ThreadDataExport;
    }
    return false;
}

// Function-local statics exist on first use, whatever the order of static initialisation.
std::mutex &handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const QString &)> &unhandledHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

} // namespace

EngineRegistry &EngineRegistry::instance()
{
    static EngineRegistry registry;
    return registry;
}

void EngineRegistry::setActive(EngineMember member, bool active)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_active[indexOf(member)] == active)
            return;
        m_active[indexOf(member)] = active;
    }
    // Emitted outside the lock, so a directly connected slot can call back into the registry
    // without blocking on m_mutex.
    emit activityChanged();
}

bool EngineRegistry::isActive(EngineMember member) const
{
    std::lock_guard lock(m_mutex);
    return m_active[indexOf(member)];
}

bool EngineRegistry::isBusy(BusyTest test) const
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < kEngineMemberCount; ++i) {
        if (m_active[i] && counts(test, static_cast<EngineMember>(i)))
            return true;
    }
    return false;
}

bool EngineRegistry::isRunning(Engine engine) const
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < kEngineMemberCount; ++i) {
        if (m_active[i] && belongsTo(engine, static_cast<EngineMember>(i)))
            return true;
    }
    return false;
}

void EngineRegistry::setStopRequest(Engine engine, std::function<void()> request)
{
    std::lock_guard lock(m_mutex);
    m_stopRequests[static_cast<int>(engine)] = std::move(request);
}

bool EngineRegistry::requestStop(Engine engine)
{
    std::function<void()> request;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock and called outside it; false when no request was set or reset
        // cleared it.
        request = m_stopRequests[static_cast<int>(engine)];
    }
    if (!request)
        return false;
    request();
    return true;
}

bool EngineRegistry::waitWhileRunning(Engine engine, qint64 maxTicks)
{
    const qint64 deadline = platform::ticks() + maxTicks;
    if (!isRunning(engine))
        return true;
    // A maxTicks of zero or less returns false at once unless the engine has already stopped.
    if (platform::ticks() >= deadline)
        return false;

    // Re-check at every reported change and once a tick, so the deadline holds even when
    // the engine reports nothing more.
    QEventLoop loop;
    auto check = [&] {
        if (!isRunning(engine) || platform::ticks() >= deadline)
            loop.quit();
    };
    QTimer tick;
    // The added millisecond keeps the interval above zero when one tick converts to under a
    // millisecond.
    tick.setInterval(int(platform::millisecondsFromTicks(1)) + 1);
    QObject::connect(&tick, &QTimer::timeout, &loop, check);
    // Queued, so a change signalled from a worker thread runs check on this thread, inside the
    // loop.
    QObject::connect(this, &EngineRegistry::activityChanged, &loop, check, Qt::QueuedConnection);
    tick.start();
    loop.exec();
    return !isRunning(engine);
}

void EngineRegistry::setSendingMailing(Engine engine, const QString &identifier)
{
    std::lock_guard lock(m_mutex);
    m_sendingMailings[static_cast<int>(engine)] = identifier;
}

QSet<QString> EngineRegistry::mailingsBeingSent() const
{
    std::lock_guard lock(m_mutex);
    QSet<QString> sending;
    for (const QString &identifier : m_sendingMailings) {
        if (!identifier.isEmpty())
            sending.insert(identifier);
    }
    return sending;
}

void EngineRegistry::keepMailingEnding(const QString &identifier, const MailingEnding &ending)
{
    std::lock_guard lock(m_mutex);
    m_unsettled.endings.insert(identifier, ending);
}

void EngineRegistry::keepArchiveClearance()
{
    std::lock_guard lock(m_mutex);
    m_unsettled.clearance = true;
}

UnsettledMailings EngineRegistry::unsettledMailings() const
{
    std::lock_guard lock(m_mutex);
    return m_unsettled;
}

// Removes only the listed endings, so ones kept after unsettledMailings was read stay; clearance
// is dropped only when asked.
void EngineRegistry::mailingsSettled(const QStringList &identifiers, bool clearance)
{
    std::lock_guard lock(m_mutex);
    for (const QString &identifier : identifiers)
        m_unsettled.endings.remove(identifier);
    if (clearance)
        m_unsettled.clearance = false;
}

void EngineRegistry::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_active.fill(false);
        for (auto &request : m_stopRequests)
            request = nullptr;
        m_sendingMailings.fill(QString());
        m_unsettled = {};
    }
    emit activityChanged();
}

void setUnhandledExceptionHandler(std::function<void(const QString &message)> handler)
{
    std::lock_guard lock(handlerMutex());
    unhandledHandler() = std::move(handler);
}

// Copied under its lock and called outside it; without a handler the message goes to stderr in the
// local 8-bit encoding.
void reportUnhandledException(const QString &message)
{
    std::function<void(const QString &)> handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = unhandledHandler();
    }
    if (handler)
        handler(message);
    else
        std::fprintf(stderr, "Unhandled error in a worker: %s\n", message.toLocal8Bit().constData());
}

} // namespace zelt::engines
