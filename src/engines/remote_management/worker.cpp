/*
 * Carries out one remote-management run on the calling thread. run() stamps the start time, sets
 * the intake status, zeroes the intake and reply-delivery counters and opens the databases. It
 * then runs intake, preparation, reply delivery and scheduled mailings, each only when the stage
 * before returned true. A database error goes through databaseFailure, which rolls back and ends
 * the run with the database-error status.
 */
#include "engines/remote_management/worker.h"

#include "engines/remote_management/mailbox_reader.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/remote_management/remote_management_run.h"
#include "platform/log.h"
#include "remote/command_mail_data.h"
#include "storage/sql/connection.h"

namespace zelt::engines::remote_management {

const QStringList &intakeCounters()
{
    // Built once, on the first call.
    static const QStringList counters{
        zelt::remote::counter::RequestSubscriptions, zelt::remote::counter::RequestRemovals,
        zelt::remote::counter::OptInRequests,        zelt::remote::counter::OptOutRequests,
        zelt::remote::counter::ReturnedMessages,     zelt::remote::counter::UnknownMessages,
        zelt::remote::counter::SecurityAlerts};
    return counters;
}

QString databaseErrorText(const QString &routine, const sql::Connection &connection)
{
    return routine + QStringLiteral(": DB engine error... ") + QString::number(connection.errorCode()) +
           QStringLiteral(": ") + connection.errorMessage();
}

Worker::Worker(RemoteManagementRun &run, const RemoteManagementOptions &options)
    : m_run(run), m_options(options), m_record(run.record())
{}

Worker::~Worker() = default;

void Worker::adjustCounter(const QString &key, qint64 delta)
{
    // A key not yet set is read as its integer value and the delta is added to it.
    m_record.set(key, m_record.integer(key) + delta);
}

// Always returns false, so a stage can end itself by returning this result.
bool Worker::databaseFailure(const QString &routine, sql::Connection &connection)
{
    // After a database error already shown for this run, one window is enough.
    const bool show = m_run.status() != kStatusDatabaseError;
    MyLog::AddEntry(QStringLiteral("Error"), databaseErrorText(routine, connection), show);
    // The connection's open transaction is rolled back before the run is ended.
    connection.rollback();
    m_run.end(kStatusDatabaseError);
    return false;
}

void Worker::run()
{
    m_runStart = QDateTime::currentDateTime();
    // When the status cannot be set, the run leaves its counters and databases untouched.
    if (!m_run.setStatus(kStatusIntake))
        return;
    for (const QString &counter :
         intakeCounters() + QStringList{Key::StatsCommandMailsSuccess, Key::StatsCommandMailsFailed,
                                        Key::StatsCommandMailsExpired})
        m_record.set(counter, 0);

    QString reason;
    // This early return also skips the refusals summary at the end.
    if (!m_databases.open(&reason)) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WMain.ThreadRemoteManagement.Run: ") + reason, true);
        m_run.end(kStatusDatabaseError);
        return;
    }
    if (intake() && prepareSending() && deliverReplies())
        deliverScheduledMailings();
    // The run's refusals in one summary, however it ended.
    m_refusals.log(QStringLiteral("WMain.SocketSendMailsRemoteManagement.ServerError"));
}

void runRemoteManagementWorker(RemoteManagementRun &run, const RemoteManagementOptions &options)
{
    // A temporary worker: the call returns only when the whole run is over.
    Worker(run, options).run();
}

} // namespace zelt::engines::remote_management
