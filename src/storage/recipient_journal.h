#pragma once

#include "platform/ticks.h"
#include "storage/deliverability_score.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zelt::sql {
class Connection;
}

// The per-message journal of a mailing being sent. Rewriting an archive row's recipient columns for
// every answered message costs time in proportion to the mailing, and even one committed row per message
// costs a hundred microseconds in an encrypted database, so the sender appends one encrypted line per
// answered message to a journal file (Workspace/Databases/RecipientJournal.dat) with one write() before
// the next message goes out, and the journal is folded into the archive rows and the recipients'
// deliverability scores now and then: while sending, at the end of a run and at start-up after a crash.
//
// A line written is kept by the system even when the program is killed right after; a line cut off by a
// kill in the middle of its write() is unreadable and skipped, so that one answer is sent again. Power
// loss is not covered, as for the databases (synchronous=NORMAL).
//
// Each side keeps its own mark, table RecipientJournalMark (the last journal line folded into it): in
// UserProfiles.db for the scores, in MailArchive.db for the archive rows, each written in the same
// transaction as what it covers. So a fold cut off at any point loses nothing and applies nothing twice,
// and folding never holds up the sender. The file is emptied once both sides have every line and no
// sender has it open (senders hold a shared lock on it while they write).
namespace zelt::storage {

enum class RecipientOutcome
{
    Succeeded, // the server accepted the message
    Failed,    // the server refused it
};

// Workspace/Databases/RecipientJournal.dat.
QString recipientJournalPath();

// The number for the next journal line: above every line in the journal and above both marks, so a
// number is never used twice. -1 when a read failed (the connection holds the error, or *fileError the
// file's). The one writer of the journal (a run's sender) asks once and counts on from there.
qint64 nextJournalSequence(sql::Connection &archive, sql::Connection &profiles, QString *fileError = nullptr);

// A sender's end of the journal file.
class RecipientJournalWriter
{
public:
    RecipientJournalWriter() = default;
    ~RecipientJournalWriter();
    RecipientJournalWriter(const RecipientJournalWriter &) = delete;
    RecipientJournalWriter &operator=(const RecipientJournalWriter &) = delete;

    // Opens (creates) the file for appending; false with the reason in *error.
    bool open(QString *error);
    bool isOpen() const { return m_fd >= 0; }
    // Appends one answered message as line number sequence with one write(); false with the system's
    // error (errno and text) when the line could not be written whole.
    bool append(qint64 sequence, const QString &identifier, const QString &address, RecipientOutcome outcome,
                int *errorCode, QString *errorMessage);
    void close();

private:
    int m_fd = -1;
    QByteArray m_key;
};

// A database or file error met while folding, as the engine reported it.
struct JournalError
{
    int code = 0;
    QString message;
};

// A journal line read back.
struct JournalLine
{
    qint64 sequence = 0;
    QString identifier;
    QString address;
    bool succeeded = false;
};

// Folds the journal into the scores and the archive rows, remembering how far it read the file, so a fold
// does work in proportion to the lines added since the one before. One object per folding thread, with
// that thread's connections.
class RecipientJournalFold
{
public:
    enum class Scope
    {
        // Everything read goes into both sides, and the file is emptied when no sender has it open.
        Complete,
        // While sending: the scores take every new line; an archive row, whose columns are rewritten
        // whole, once its waiting answers are at least an eighth of its entries (so a fast sender's
        // rewrites cost a constant share per answer however large the mailing is), or once a second and
        // kRowRewriteSpacing times its last rewrite's processor time have passed since that rewrite (so a
        // slow sender's progress is stored every second or so, and a large row's rewrites for time take
        // at most a twentieth of a core). Processor time, not elapsed time: waits for the disk or for a
        // busy machine cost the core nothing and would only leave the row stale for longer. The archive's
        // mark covers every row, so rows are rewritten only when every row with waiting answers is due.
        WhileSending,
    };

    // Between two rewrites of a row for elapsed time, at least this many times the processor time the
    // last one took: 20 keeps those rewrites under 5 % of a core.
    static constexpr qint64 kRowRewriteSpacing = 20;

    // Applies the score step of every line after the scores' mark (commit on the profiles file), then,
    // for every mailing, moves each answered address out of RecipientsPending and RecipientsFailed (every
    // entry equal to it) and appends it to RecipientsSuccess or RecipientsFailed, recounts MailsTotal and
    // MailsSent and moves the archive's mark (commit on the archive file). Lines of a mailing without
    // archive row only move scores. The status is left alone. On an error the failing connection is
    // rolled back, *error (when given) receives the code and message, and false is returned; what was
    // committed before stays consistent.
    bool fold(sql::Connection &archive, sql::Connection &profiles, Scope scope, JournalError *error = nullptr);

private:
    // When (in ticks) a mailing's row was last rewritten by this fold, and the processor time it took.
    struct RowRewrite
    {
        qint64 at = 0;
        qint64 tookMicroseconds = 0;
    };

    bool foldIntoArchive(sql::Connection &archive, Scope scope, JournalError *error);

    qint64 m_offset = 0;
    QList<JournalLine> m_unfolded; // read, not yet in both sides
    // A row this fold has not rewritten yet counts from the fold's creation.
    qint64 m_created = platform::ticks();
    QHash<QString, RowRewrite> m_rewrites;
};

// A complete fold with a fresh reader (start-up recovery, tests).
bool foldRecipientJournal(sql::Connection &archive, sql::Connection &profiles, JournalError *error = nullptr);

// Journal lines not yet folded into both the scores and the archive rows; -1 on failure.
qint64 pendingJournalRows(sql::Connection &archive, sql::Connection &profiles);

// The addresses of a recipient column: the text between "|" characters, each entry ended by "|"; an
// unterminated last piece and empty entries are not addresses.
QStringList recipientColumnEntries(const QString &column);
// The number of "|" in a recipient column: how the archive counters count its entries.
qsizetype recipientColumnCount(const QString &column);
// The column without every entry whose address is one of addresses (exactly); other entries, empty ones
// and an unterminated last piece stay as they were.
QString recipientColumnWithout(const QString &column, const QSet<QString> &addresses);

} // namespace zelt::storage
