#pragma once

#include <QString>
#include <QStringList>

namespace zelt::sql {
class Connection;
}

// The per-message journal of a mailing being sent. Rewriting an archive row's recipient columns for
// every answered message costs time in proportion to the mailing, so the send engine appends one small
// row per answered message instead (table RecipientJournal in MailArchive.db, committed before the next
// message goes out) and folds the journal into the archive row now and then: at least once a second, at
// the end of a run and at start-up after a crash. Folding also moves the recipients' deliverability
// scores; a mark in UserProfiles.db (table RecipientJournalMark) records the last journal row whose score
// was applied, so no step is lost or applied twice when a fold is cut short.
namespace zelt::storage {

enum class RecipientOutcome
{
    Succeeded, // the server accepted the message
    Failed,    // the server refused it
};

// Score steps of an answered message.
inline constexpr int kDeliverabilityAccepted = 5;
inline constexpr int kDeliverabilityRefused = -10;

// A stored deliverability score moved by delta and kept within 0..100. Empty or non-numeric text counts
// as 0, "-1" as -1.
int adjustedDeliverability(const QString &stored, int delta);

// Appends one answered message to the journal inside the connection's transaction; the caller commits.
// False when the statement failed (the connection holds the error).
bool appendRecipientOutcome(sql::Connection &archive, const QString &identifier, const QString &address,
                            RecipientOutcome outcome);

// Number of journal rows waiting to be folded for one mailing (every mailing when identifier is empty);
// -1 on failure.
qint64 pendingJournalRows(sql::Connection &archive, const QString &identifier = {});

// A database error met while folding, as the engine reported it.
struct JournalError
{
    int code = 0;
    QString message;
};

// Folds the journal into the archive: first applies the score step of every journal row not yet applied
// (and commits the profiles together with the mark), then, for the given mailing or for every mailing
// when identifier is empty, moves each answered address out of RecipientsPending and RecipientsFailed
// (every entry equal to it) and appends it to RecipientsSuccess or RecipientsFailed, recounts MailsTotal
// and MailsSent, deletes the folded journal rows and commits. Journal rows of a mailing without archive
// row are dropped. The status is left alone. Nothing is done when the journal is empty.
// On a database error the failing connection is rolled back, *error (when given) receives the engine's
// code and message, and false is returned; what was committed before stays consistent.
bool foldRecipientJournal(sql::Connection &archive, sql::Connection &profiles, const QString &identifier = {},
                          JournalError *error = nullptr);

// The addresses of a recipient column: the text between "|" characters, each entry ended by "|"; an
// unterminated last piece and empty entries are not addresses.
QStringList recipientColumnEntries(const QString &column);
// The number of "|" in a recipient column: how the archive counters count its entries.
qsizetype recipientColumnCount(const QString &column);

} // namespace zelt::storage
