/*
 * Keeps subscribers' deliverability scores and the counters of archived mailings up to date. Each
 * routine selects one row by its key, reads that row's rowid, computes the new values and updates
 * that rowid. updateAndCommit then logs, commits or rolls back. The variants without a connection
 * use the GUI thread's databases. A missing row gives a quiet false, and a failed select a logged
 * one.
 */
#include "mail/deliverability.h"

#include "platform/log.h"
#include "storage/databases.h"
#include "storage/mail_address.h"
#include "storage/sql/connection.h"

#include <algorithm>

namespace Mails {

namespace {

void logDatabaseError(const char *routine, const zelt::sql::Connection &connection)
{
    MyLog::AddEntry(QStringLiteral("Error"),
                    QStringLiteral("Mails.%1: DB engine error... %2: %3")
                        .arg(QLatin1StringView(routine))
                        .arg(connection.errorCode())
                        .arg(connection.errorMessage()),
                    true);
}

// Runs the update of the selected row and commits; on an error logs it, rolls back and returns false.
bool updateAndCommit(const char *routine, zelt::sql::Connection &connection, const QString &sql,
                     const QVariantList &params)
{
    // The update is checked through hasError(), and a failed update is rolled back before false is
    // returned.
    connection.execute(sql, params);
    if (connection.hasError()) {
        logDatabaseError(routine, connection);
        connection.rollback();
        return false;
    }
    if (!connection.commit()) {
        // A failed commit has already rolled the transaction back.
        logDatabaseError(routine, connection);
        return false;
    }
    return true;
}

} // namespace

bool AdjustDeliverabilityRate(zelt::sql::Connection &userProfiles, const QString &address, int delta)
{
    // Delegates with DeliverabilityCommit::Commit, so the new score is committed at once.
    return AdjustDeliverabilityRate(userProfiles, address, delta, DeliverabilityCommit::Commit);
}

bool AdjustDeliverabilityRate(zelt::sql::Connection &userProfiles, const QString &address, int delta,
                              DeliverabilityCommit commit)
{
    // Only the first row counts, as keys are checked by the program and not by the table.
    const zelt::sql::RecordSet row = userProfiles.select(
        QStringLiteral("SELECT rowid AS RowId,Deliverability FROM UserProfiles WHERE ") +
            zelt::storage::kProfileByAddress + QStringLiteral(" LIMIT 1"),
        {address});
    // A failed statement leaves no columns; a query that merely found nothing has them.
    if (row.columns().isEmpty()) {
        // Logged with the connection's error code and message; the function then returns false
        // just as it does for a missing row.
        logDatabaseError("AdjustDeliverabilityRate", userProfiles);
        return false;
    }
    // No profile: false without a log entry and without touching the transaction.
    if (row.eof())
        return false;
    const int score =
        zelt::storage::adjustedDeliverability(row.field(QStringLiteral("Deliverability")), delta);
    // With CallersTransaction, execute's result is returned as it is, with no log, no commit and
    // no rollback, so the caller decides the fate of the whole transaction.
    if (commit == DeliverabilityCommit::CallersTransaction)
        return userProfiles.execute(QStringLiteral("UPDATE UserProfiles SET Deliverability = ? WHERE rowid = ?"),
                                    {QString::number(score), row.integer(QStringLiteral("RowId"))});
    return updateAndCommit("AdjustDeliverabilityRate", userProfiles,
                           QStringLiteral("UPDATE UserProfiles SET Deliverability = ? WHERE rowid = ?"),
                           {QString::number(score), row.integer(QStringLiteral("RowId"))});
}

bool AdjustDeliverabilityRate(const QString &address, int delta)
{
    return AdjustDeliverabilityRate(App::DBUserProfiles(), address, delta);
}

bool RefreshStatsMailArchive(zelt::sql::Connection &mailArchive, const QString &identifier,
                             const QString &status)
{
    // Only the counted columns: the row also holds the mailing's bodies and attachment volume.
    const zelt::sql::RecordSet row = mailArchive.select(
        QStringLiteral(
            "SELECT rowid AS RowId,RecipientsPending,RecipientsSuccess,RecipientsFailed FROM Archive "
            "WHERE Identifier = ? LIMIT 1"),
        {identifier});
    if (row.columns().isEmpty()) {
        logDatabaseError("RefreshStatsMailArchive", mailArchive);
        return false;
    }
    if (row.eof())
        return false;
    // Each column is counted by its '|' characters, so a column holding three of them counts three
    // recipients and an empty one counts zero.
    const auto entries = [&row](const char *column) {
        return row.field(QLatin1StringView(column)).count(u'|');
    };
    const qsizetype pending = entries("RecipientsPending");
    const qsizetype succeeded = entries("RecipientsSuccess");
    const qsizetype failed = entries("RecipientsFailed");
    // For example, 2 pending, 5 succeeded and 1 failed give MailsTotal 8 and MailsSent 6, both
    // written as decimal text.
    const QString total = QString::number(pending + succeeded + failed);
    const QString sent = QString::number(succeeded + failed);
    const qint64 rowId = row.integer(QStringLiteral("RowId"));
    // An empty status leaves RedidazAtatus as it is instead of clearing it.
    if (status.isEmpty()) {
        return updateAndCommit(
            "RefreshStatsMailArchive", mailArchive,
            QStringLiteral("UPDATE Archive SET MailsTotal = ?, MailsSent = ? WHERE rowid = ?"),
            {total, sent, rowId});
    }
    return updateAndCommit(
        "RefreshStatsMailArchive", mailArchive,
        QStringLiteral("UPDATE Archive SET MailsTotal = ?, MailsSent = ?, RedidazAtatus = ? WHERE rowid = ?"),
        {total, sent, status, rowId});
}

bool RefreshStatsMailArchive(const QString &identifier, const QString &status)
{
    return RefreshStatsMailArchive(App::DBMailArchive(), identifier, status);
}

} // namespace Mails
