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

// Applies the score step of every journal row not yet applied and marks those rows, in one transaction
// of the profiles file.
bool applyScores(Connection &profiles, JournalError *error)
{
    if (!profiles.begin())
        return fail(profiles, error);
    RecordSet rows =
        profiles.select(QStringLiteral("SELECT Sequence, EMailAddress, Outcome FROM RecipientJournal "
                                       "WHERE ScoreApplied = 0 ORDER BY Sequence"));
    if (profiles.hasError())
        return fail(profiles, error);
    if (rows.eof()) {
        profiles.rollback(); // nothing was written; ends the transaction begun above
        return true;
    }

    // The steps of one address are applied in journal order: clamping makes the order matter.
    QStringList order;
    QHash<QString, QList<int>> steps;
    qint64 last = 0;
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
    profiles.execute(
        QStringLiteral(
            "UPDATE RecipientJournal SET ScoreApplied = 1 WHERE ScoreApplied = 0 AND Sequence <= ?"),
        {last});
    if (!profiles.commit())
        return fail(profiles, error);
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

// The archive's mark: the last journal row folded into the archive rows (0 before the first).
qint64 archiveMark(Connection &archive)
{
    return archive.select(QStringLiteral("SELECT MAX(LastSequence) AS Last FROM RecipientJournalMark"))
        .integer(QStringLiteral("Last"));
}

// Folds every journal row after the archive's mark into the archive rows and moves the mark, in one
// transaction of the archive file.
bool foldIntoArchive(Connection &archive, Connection &profiles, JournalError *error)
{
    if (!archive.begin())
        return fail(archive, error);
    const qint64 mark = archiveMark(archive);
    if (archive.hasError())
        return fail(archive, error);
    // Read outside a transaction of the profiles file: the rows committed so far. The sender only adds
    // rows with higher numbers, which the next fold takes.
    RecordSet rows = profiles.select(QStringLiteral("SELECT Sequence, Identifier, EMailAddress, Outcome FROM "
                                                    "RecipientJournal WHERE Sequence > ? ORDER BY Sequence"),
                                     {mark});
    if (profiles.hasError()) {
        archive.rollback();
        return fail(profiles, error);
    }
    if (rows.eof()) {
        archive.rollback();
        return true;
    }
    QStringList mailings;
    QHash<QString, QList<JournalEntry>> answers;
    qint64 last = mark;
    for (; !rows.eof(); rows.next()) {
        const QString mailing = rows.field(QStringLiteral("Identifier"));
        auto found = answers.find(mailing);
        if (found == answers.end()) {
            mailings.append(mailing);
            found = answers.insert(mailing, {});
        }
        found->append({rows.field(QStringLiteral("EMailAddress")),
                       rows.field(QStringLiteral("Outcome")) == kSucceeded});
        last = rows.integer(QStringLiteral("Sequence"));
    }
    for (const QString &mailing : std::as_const(mailings)) {
        if (!foldIntoRow(archive, mailing, answers.value(mailing)))
            return fail(archive, error);
    }
    archive.execute(QStringLiteral("DELETE FROM RecipientJournalMark"));
    archive.execute(QStringLiteral("INSERT INTO RecipientJournalMark (LastSequence) VALUES (?)"), {last});
    if (!archive.commit())
        return fail(archive, error);
    return true;
}

} // namespace

qint64 nextJournalSequence(Connection &archive, Connection &profiles)
{
    const qint64 mark = archiveMark(archive);
    if (archive.hasError())
        return -1;
    RecordSet journal = profiles.select(QStringLiteral("SELECT MAX(Sequence) AS Last FROM RecipientJournal"));
    if (profiles.hasError())
        return -1;
    return std::max(journal.integer(QStringLiteral("Last")), mark) + 1;
}

bool appendRecipientOutcome(Connection &profiles, qint64 sequence, const QString &identifier,
                            const QString &address, RecipientOutcome outcome)
{
    return profiles.execute(
        QStringLiteral("INSERT INTO RecipientJournal (Sequence, Identifier, EMailAddress, "
                       "Outcome, ScoreApplied) VALUES (?, ?, ?, ?, 0)"),
        {sequence, identifier, address, outcome == RecipientOutcome::Succeeded ? kSucceeded : kFailed});
}

qint64 pendingJournalRows(Connection &profiles)
{
    return profiles.count(QStringLiteral("SELECT COUNT(*) FROM RecipientJournal"));
}

bool foldRecipientJournal(Connection &archive, Connection &profiles, JournalError *error)
{
    if (error)
        *error = {};
    if (!applyScores(profiles, error) || !foldIntoArchive(archive, profiles, error))
        return false;
    // Rows both sides have are done with.
    const qint64 mark = archiveMark(archive);
    if (archive.hasError())
        return fail(archive, error);
    profiles.execute(QStringLiteral("DELETE FROM RecipientJournal WHERE ScoreApplied = 1 AND Sequence <= ?"),
                     {mark});
    if (!profiles.commit())
        return fail(profiles, error);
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
