#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <mutex>

// The one place that knows which background engine works: which engine threads run, which mail
// connections are open, whether the remote-management poller is on. Engines report their members here
// as they start and stop; the busy test and the quit sequence read it. No widget state is consulted.
namespace zelt::engines {

// The members of the busy test, in the order it tests them.
enum class EngineMember
{
    ThreadSendMailing,
    SocketSendMailing,
    ThreadRemoteManagement,
    TimerThreadRemoteManagement, // the remote-management poller is enabled
    SocketReceiveMailsRemoteManagement,
    SocketSendMailsRemoteManagement,
    ThreadDataImport,
    ThreadDataExport,
};
inline constexpr int kEngineMemberCount = 8;

// The engines the quit sequence asks to stop.
enum class Engine
{
    SendMailing,
    RemoteManagement,
    DataExchange,
};

// The variants of the busy test: which members each one counts.
enum class BusyTest
{
    Standard,    // every member but the remote-management poller
    WithPoller,  // every member
    MailEngines, // the send and remote-management threads and the three mail connections
    Save,        // the standard test without the export thread
};

// What an archived mailing's row is to read once the run that sent it has ended: kept while the row
// cannot be written.
struct MailingEnding
{
    QString state;     // "OK" or "PAUSED"
    qint64 total = -1; // MailsTotal and MailsSent with every answer of the run; -1: as stored
    qint64 sent = -1;
};

// Archive rows that wait for their final state: the endings kept, and whether a clearance of the rows
// left "ACTIVE" could not be written.
struct UnsettledMailings
{
    QHash<QString, MailingEnding> endings;
    bool clearance = false;
    bool isEmpty() const { return endings.isEmpty() && !clearance; }
};

class EngineRegistry : public QObject
{
    Q_OBJECT

public:
    // The process-wide registry.
    static EngineRegistry &instance();

    // An engine reports that one of its members started (true) or stopped (false); any thread.
    void setActive(EngineMember member, bool active);
    bool isActive(EngineMember member) const;

    // The busy test: true when a member that the variant counts is active.
    bool isBusy(BusyTest test = BusyTest::Standard) const;

    // Whether an engine still counts as running for the quit sequence: the send engine while its
    // thread runs or its SMTP connection is open; remote management while its thread runs, its poller
    // is enabled or one of its two mail connections is open; data exchange while an import or an export runs.
    bool isRunning(Engine engine) const;

    // An engine registers how it is asked to stop (it sets "UserCancellationRequest" in its
    // hand-over dictionary); an empty function removes it.
    void setStopRequest(Engine engine, std::function<void()> request);
    // Asks the engine to stop through its registered request; false when none is registered.
    bool requestStop(Engine engine);

    // Waits while the engine runs, letting the calling thread's event loop work, for at most maxTicks
    // ticks of zelt::platform::ticks(). True when the engine stopped within that time.
    bool waitWhileRunning(Engine engine, qint64 maxTicks);

    // ---- The archived mailings the engines send. A row reads "ACTIVE" while its mailing is sent; only
    // the mailings named here are, whatever other rows say.

    // The mailing an engine sends: set before its row is marked "ACTIVE", emptied once its run has ended.
    void setSendingMailing(Engine engine, const QString &identifier);
    QSet<QString> mailingsBeingSent() const;

    // Rows whose run ended without writing them (archive_settlement.h writes them as soon as it can).
    void keepMailingEnding(const QString &identifier, const MailingEnding &ending);
    void keepArchiveClearance();
    UnsettledMailings unsettledMailings() const;
    // The rows were written: their endings go, and with clearance the clearance that waited.
    void mailingsSettled(const QStringList &identifiers, bool clearance);

    // Forgets every member state, stop request, mailing being sent and unsettled row (a new run, or
    // between tests).
    void reset();

signals:
    // A member changed; emitted on the thread that reported it.
    void activityChanged();

private:
    EngineRegistry() = default;

    mutable std::mutex m_mutex;
    std::array<bool, kEngineMemberCount> m_active{};
    std::array<std::function<void()>, 3> m_stopRequests;
    std::array<QString, 3> m_sendingMailings;
    UnsettledMailings m_unsettled;
};

// Receives what escaped a worker's entry point; the application installs one that hands the message
// to its handler of unhandled errors on the GUI thread. Without one, the message is only written to stderr.
void setUnhandledExceptionHandler(std::function<void(const QString &message)> handler);
// Passes the message to the installed handler; callable from any thread.
void reportUnhandledException(const QString &message);

// Runs a worker's body and catches whatever it throws, so that nothing leaves a thread's entry
// point: the error goes to reportUnhandledException(). True when the body returned normally.
template <typename Body> bool runGuarded(Body &&body) noexcept
{
    try {
        body();
        return true;
    } catch (const std::exception &error) {
        reportUnhandledException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        reportUnhandledException(QStringLiteral("An unknown error was thrown."));
    }
    return false;
}

} // namespace zelt::engines
