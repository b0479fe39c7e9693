#include "storage/recipient_journal.h"

#include "storage/sql/connection.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <utility>

namespace zelt::storage {
namespace {

using sql::Connection;
using sql::RecordSet;

const QString kSucceeded = QStringLiteral("SUCCESS");
const QString kFailed = QStringLiteral("FAILED");

struct JournalEntry
{
    QString address;
    bool succeeded = false;
};

// Keeps the connection's error for the caller, then undoes its open transaction (which clears it there).
bool fail(Connection &connection, JournalError *error)
{
    if (error) {
        error->code = connection.errorCode();
        error->message = connection.errorMessage();
    }
    connection.rollback();
    return false;
}

// Applies the score step of every journal row after the mark and moves the mark, in one transaction of
// the profiles file. *appliedUpTo receives the last journal row whose step is now applied.
bool applyScores(Connection &archive, Connection &profiles, qint64 *appliedUpTo, JournalError *error)
{
    if (!profiles.begin())
        return fail(profiles, error);
    RecordSet markRow =
        profiles.select(QStringLiteral("SELECT LastSequence FROM RecipientJournalMark LIMIT 1"));
    if (profiles.hasError())
        return fail(profiles, error);
    const bool hasMark = !markRow.eof();
    const qint64 mark = hasMark ? markRow.integer(QStringLiteral("LastSequence")) : 0;

    RecordSet rows =
        archive.select(QStringLiteral("SELECT Sequence, EMailAddress, Outcome FROM RecipientJournal "
                                      "WHERE Sequence > ? ORDER BY Sequence"),
                       {mark});
    if (archive.hasError()) {
        profiles.rollback();
        return fail(archive, error);
    }
    *appliedUpTo = mark;
    if (rows.eof()) {
        profiles.rollback(); // nothing was written; ends the transaction begun above
        return true;
    }

    // The steps of one address are applied in journal order: clamping makes the order matter.
    QStringList order;
    QHash<QString, QList<int>> steps;
    qint64 last = mark;
    for (; !rows.eof(); rows.next()) {
        const QString address = rows.field(QStringLiteral("EMailAddress"));
        auto found = steps.find(address);
        if (found == steps.end()) {
            order.append(address);
            found = steps.insert(address, {});
        }
        found->append(rows.field(QStringLiteral("Outcome")) == kSucceeded ? kDeliverabilityAccepted
                                                                          : kDeliverabilityRefused);
        last = rows.integer(QStringLiteral("Sequence"));
    }
    for (const QString &address : std::as_const(order)) {
        RecordSet profile = profiles.select(QStringLiteral("SELECT rowid AS ProfileRow, Deliverability FROM "
                                                           "UserProfiles WHERE EMailAddress = ? LIMIT 1"),
                                            {address});
        if (profiles.hasError())
            return fail(profiles, error);
        if (profile.eof())
            continue; // no profile with that address: nothing to move, as for a single adjustment
        QString score = profile.field(QStringLiteral("Deliverability"));
        for (int delta : steps.value(address))
            score = QString::number(adjustedDeliverability(score, delta));
        profiles.execute(QStringLiteral("UPDATE UserProfiles SET Deliverability = ? WHERE rowid = ?"),
                         {score, profile.integer(QStringLiteral("ProfileRow"))});
    }
    if (hasMark)
        profiles.execute(QStringLiteral("UPDATE RecipientJournalMark SET LastSequence = ?"), {last});
    else
        profiles.execute(QStringLiteral("INSERT INTO RecipientJournalMark (LastSequence) VALUES (?)"),
                         {last});
    if (!profiles.commit())
        return fail(profiles, error);
    *appliedUpTo = last;
    return true;
}

// The column without every entry whose address is in answered; other entries, empty ones and an
// unterminated last piece stay as they were.
QString withoutEntries(const QString &column, const QSet<QString> &answered)
{
    if (column.isEmpty() || answered.isEmpty())
        return column;
    QString kept;
    kept.reserve(column.size());
    qsizetype start = 0;
    for (qsizetype bar = column.indexOf(u'|'); bar >= 0; bar = column.indexOf(u'|', start)) {
        const QStringView entry = QStringView(column).mid(start, bar - start);
        if (entry.isEmpty() || !answered.contains(entry.toString()))
            kept.append(entry).append(u'|');
        start = bar + 1;
    }
    kept.append(QStringView(column).mid(start));
    return kept;
}

// Folds one mailing's answered messages into its row. False on a database error.
bool foldIntoRow(Connection &archive, const QString &identifier, const QList<JournalEntry> &entries)
{
    RecordSet row = archive.select(QStringLiteral("SELECT rowid AS ArchiveRow, RecipientsPending, "
                                                  "RecipientsSuccess, RecipientsFailed FROM Archive "
                                                  "WHERE Identifier = ? LIMIT 1"),
                                   {identifier});
    if (archive.hasError())
        return false;
    if (row.eof())
        return true;

    // An address answered twice (possible only across an interrupted run) keeps its latest outcome.
    QList<JournalEntry> latest;
    QSet<QString> answered;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (!answered.contains(it->address)) {
            answered.insert(it->address);
            latest.append(*it);
        }
    }
    std::reverse(latest.begin(), latest.end());

    const QString pending = withoutEntries(row.field(QStringLiteral("RecipientsPending")), answered);
    QString success = row.field(QStringLiteral("RecipientsSuccess"));
    QString failed = withoutEntries(row.field(QStringLiteral("RecipientsFailed")), answered);
    for (const JournalEntry &entry : std::as_const(latest))
        (entry.succeeded ? success : failed).append(entry.address).append(u'|');

    const qsizetype sent = recipientColumnCount(success) + recipientColumnCount(failed);
    return archive.execute(
        QStringLiteral("UPDATE Archive SET RecipientsPending = ?, RecipientsSuccess = ?, "
                       "RecipientsFailed = ?, MailsTotal = ?, MailsSent = ? WHERE rowid = ?"),
        {pending, success, failed, QString::number(recipientColumnCount(pending) + sent),
         QString::number(sent), row.integer(QStringLiteral("ArchiveRow"))});
}

} // namespace

int adjustedDeliverability(const QString &stored, int delta)
{
    bool ok = false;
    const int score = stored.trimmed().toInt(&ok);
    return std::clamp((ok ? score : 0) + delta, 0, 100);
}

bool appendRecipientOutcome(Connection &archive, const QString &identifier, const QString &address,
                            RecipientOutcome outcome)
{
    return archive.execute(
        QStringLiteral("INSERT INTO RecipientJournal (Identifier, EMailAddress, Outcome) VALUES (?, ?, ?)"),
        {identifier, address, outcome == RecipientOutcome::Succeeded ? kSucceeded : kFailed});
}

qint64 pendingJournalRows(Connection &archive, const QString &identifier)
{
    if (identifier.isEmpty())
        return archive.count(QStringLiteral("SELECT COUNT(*) FROM RecipientJournal"));
    return archive.count(QStringLiteral("SELECT COUNT(*) FROM RecipientJournal WHERE Identifier = ?"),
                         {identifier});
}

bool foldRecipientJournal(Connection &archive, Connection &profiles, const QString &identifier,
                          JournalError *error)
{
    if (error)
        *error = {};
    qint64 appliedUpTo = 0;
    if (!applyScores(archive, profiles, &appliedUpTo, error))
        return false;
    if (appliedUpTo == 0)
        return true; // no journal row was ever applied: nothing to fold

    // Only rows whose score step is applied are folded: a row the sender adds meanwhile waits for the
    // next fold, so deleting folded rows can never drop a step.
    if (!archive.begin())
        return fail(archive, error);
    QString where = QStringLiteral(" WHERE Sequence <= ?");
    QVariantList params{appliedUpTo};
    if (!identifier.isEmpty()) {
        where += QStringLiteral(" AND Identifier = ?");
        params.append(identifier);
    }
    RecordSet rows =
        archive.select(QStringLiteral("SELECT Identifier, EMailAddress, Outcome FROM RecipientJournal") +
                           where + QStringLiteral(" ORDER BY Sequence"),
                       params);
    if (archive.hasError())
        return fail(archive, error);
    if (rows.eof()) {
        archive.rollback();
        return true;
    }
    QStringList mailings;
    QHash<QString, QList<JournalEntry>> answers;
    for (; !rows.eof(); rows.next()) {
        const QString mailing = rows.field(QStringLiteral("Identifier"));
        auto found = answers.find(mailing);
        if (found == answers.end()) {
            mailings.append(mailing);
            found = answers.insert(mailing, {});
        }
        found->append({rows.field(QStringLiteral("EMailAddress")),
                       rows.field(QStringLiteral("Outcome")) == kSucceeded});
    }
    for (const QString &mailing : std::as_const(mailings)) {
        if (!foldIntoRow(archive, mailing, answers.value(mailing)))
            return fail(archive, error);
    }
    archive.execute(QStringLiteral("DELETE FROM RecipientJournal") + where, params);
    if (!archive.commit())
        return fail(archive, error);
    return true;
}

QStringList recipientColumnEntries(const QString &column)
{
    QStringList entries;
    qsizetype start = 0;
    for (qsizetype bar = column.indexOf(u'|'); bar >= 0; bar = column.indexOf(u'|', start)) {
        if (bar > start)
            entries.append(column.mid(start, bar - start));
        start = bar + 1;
    }
    return entries;
}

qsizetype recipientColumnCount(const QString &column)
{
    return column.count(u'|');
}

} // namespace zelt::storage
