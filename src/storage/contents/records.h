#pragma once

#include "storage/contents/page_rows.h"
#include "storage/contents/write_outcome.h"
#include "storage/sql/record_set.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace zelt::sql {
class Connection;
}

// Single records of the record pages below the window: one row read by its key, the counts a form's
// statistics line shows, the deletions with what they cascade into other files, and a new template
// under a free label. Every key and label is bound; nothing here touches a widget.
namespace zelt::storage::contents {

// One row of a page's table read by its key.
struct RecordRead
{
    bool ok = false; // the SELECT ran
    QString error;   // "DB engine error... <code>: <message>" when it did not
    // The first row with the key (eof() when there is none). Only the columns a form shows are read:
    // an archived mailing's recipient columns never are.
    sql::RecordSet row;

    bool found() const { return ok && !row.eof(); }
};
RecordRead readRecord(sql::Connection &connection, RecordPage page, const QString &key);

// The profiles of a list: with an entry in any state, and in each of the three states. Only entries of
// that very label count ("News" never counts "MyNews").
struct ListMemberCounts
{
    qint64 members = 0;
    qint64 subscribers = 0;
    qint64 optIns = 0;
    qint64 optOuts = 0;
};
std::optional<ListMemberCounts> countListMembers(sql::Connection &profiles, const QString &label,
                                                 QString *error = nullptr);

// The profiles of a language and all profiles.
struct LanguageCounts
{
    qint64 withLanguage = 0;
    qint64 total = 0;
};
std::optional<LanguageCounts> countLanguageProfiles(sql::Connection &profiles, const QString &label,
                                                    QString *error = nullptr);

// The number of rows of a page's table.
std::optional<qint64> countRecords(sql::Connection &connection, RecordPage page, QString *error = nullptr);

// Deleting rows of one page's table by their keys, in one transaction.
struct DeleteOutcome
{
    WriteOutcome write;
    // The keys whose rows are no longer stored (deleted, or already gone), and the keys kept.
    QSet<QString> removed;
    QSet<QString> kept;
};
// Deletes every row of each key. Archived mailings that are being sent ("ACTIVE", or the identifier
// in keepArchived, the mailing a running engine sends) are kept. On an error nothing is deleted.
DeleteOutcome deleteRecords(sql::Connection &connection, RecordPage page, const QStringList &keys,
                            const QSet<QString> &keepArchived = {});

// Deletes a list with its subscription entries (UpdateDate left as it was; other profiles not
// written) and the scheduled mailings that target it, in the three files together.
WriteOutcome deleteList(sql::Connection &lists, sql::Connection &profiles, sql::Connection &scheduler,
                        const QString &label);

// Deletes a language: its profiles and scheduled mailings take the replacement, which also becomes the
// default language when the deleted one was. The replacement must exist; a file that had one default
// language has exactly one afterwards. The three files change together or not at all.
WriteOutcome deleteLanguage(sql::Connection &languages, sql::Connection &profiles, sql::Connection &scheduler,
                            const QString &label, const QString &replacement);

// The subject and bodies of a mailing.
struct MailingTexts
{
    QString subject;
    QString text;
    QString html;
};
// The stored texts of an archived (page Archive) or scheduled (page Scheduler) mailing; nothing with
// *error set when the SELECT failed, and with *error empty when there is no such row.
std::optional<MailingTexts> readMailingTexts(sql::Connection &connection, RecordPage page, const QString &key,
                                             QString *error = nullptr);

// "Mailing" and the first number from 0 on, at least four digits, that no template's label holds (letter
// case aside).
std::optional<QString> freeTemplateLabel(sql::Connection &templates, QString *error = nullptr);

// Stores a new template under the first free label, both dates set to now; the label is chosen inside
// the transaction that inserts it. The label on success.
struct TemplateSaved
{
    WriteOutcome write;
    QString label;
};
TemplateSaved saveTemplate(sql::Connection &templates, const MailingTexts &texts, const QByteArray &attachments);

} // namespace zelt::storage::contents
