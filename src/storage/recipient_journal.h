#pragma once

#include "storage/deliverability_score.h"

#include <QString>
#include <QStringList>

namespace zelt::sql {
class Connection;
}

// The per-message journal of a mailing being sent. Rewriting an archive row's recipient columns for
// every answered message costs time in proportion to the mailing, so the send engine appends one small
// row per answered message instead, committed before the next message goes out, and folds the journal
// into the archive rows and the recipients' deliverability scores now and then: at least once a second
// while sending, at the end of a run and at start-up after a crash.
//
// The journal (table RecipientJournal) lives in UserProfiles.db, beside the scores: a row's score step
// is applied and the row marked as applied in one transaction. The archive side keeps its own mark
// (table RecipientJournalMark in MailArchive.db: the last journal row folded into the archive rows),
// written in the same transaction as the columns. So a fold cut off at any point loses nothing and
// applies nothing twice, and folding the archive rows never holds up the sender, whose journal writes go
// to the other file. A row is deleted once both sides have it.
namespace zelt::storage {

enum class RecipientOutcome
{
    Succeeded, // the server accepted the message
    Failed,    // the server refused it
};

// The number for the next journal row: above every row in the journal and above the archive's mark, so a
// number is never used twice. -1 when a read failed (the connection holds the error). The one writer of
// the journal (a run's sender) asks once and counts on from there.
qint64 nextJournalSequence(sql::Connection &archive, sql::Connection &profiles);

// Appends one answered message to the journal as row number sequence, inside the profiles connection's
// transaction; the caller commits. False when the statement failed (the connection holds the error).
bool appendRecipientOutcome(sql::Connection &profiles, qint64 sequence, const QString &identifier,
                            const QString &address, RecipientOutcome outcome);

// Journal rows not yet folded into both the scores and the archive rows; -1 on failure.
qint64 pendingJournalRows(sql::Connection &profiles);

// A database error met while folding, as the engine reported it.
struct JournalError
{
    int code = 0;
    QString message;
};

// Folds the whole journal: applies the score step of every row not yet applied (commit on the profiles
// file), then, for every mailing, moves each answered address out of RecipientsPending and
// RecipientsFailed (every entry equal to it) and appends it to RecipientsSuccess or RecipientsFailed,
// recounts MailsTotal and MailsSent and moves the archive's mark (commit on the archive file), then
// deletes the rows both sides have. Rows of a mailing without archive row only move scores. The status
// is left alone. Safe to run on any thread with that thread's connections, while the sender appends.
// On a database error the failing connection is rolled back, *error (when given) receives the engine's
// code and message, and false is returned; what was committed before stays consistent.
bool foldRecipientJournal(sql::Connection &archive, sql::Connection &profiles, JournalError *error = nullptr);

// The addresses of a recipient column: the text between "|" characters, each entry ended by "|"; an
// unterminated last piece and empty entries are not addresses.
QStringList recipientColumnEntries(const QString &column);
// The number of "|" in a recipient column: how the archive counters count its entries.
qsizetype recipientColumnCount(const QString &column);

} // namespace zelt::storage
