/*
 * Reads, counts, deletes and adds records of the record pages through sql::Connection. Each
 * statement is built from the page's table description (table name, key column, column list) and
 * binds its values. Writes that span several files open them all with beginAll, run their
 * statements, and end through finishAll, or through refuse with a reason. Failed SELECTs come back
 * as empty optionals with the engine error. Member counts walk each profile's subscription text
 * one row at a time, and a new template takes the first free "Mailing" label inside the same write
 * as its insert.
 */
#include "storage/contents/records.h"

#include "storage/attachments.h"
#include "storage/contents/records_internal.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "storage/sql/sql_text.h"
#include "storage/subscriptions.h"

#include <initializer_list>

namespace zelt::storage::contents {

namespace {

// Turns the table descriptions' C strings into QString, read as Latin-1.
QString fromLatin1(const char *text)
{
    return QString::fromLatin1(text);
}

// Shared exit of the optional-returning reads: copies the engine error into *error when a pointer
// is given, and yields nothing so the caller can tell a failure from a result.
template <typename T> std::optional<T> failed(const sql::Connection &connection, QString *error)
{
    if (error)
        *error = engineError(connection);
    return std::nullopt;
}

} // namespace

// Selects the page's columns for the first row whose key column equals key. ok only says the
// SELECT ran without error; whether a row came back is left to read.row.
RecordRead readRecord(sql::Connection &connection, RecordPage page, const QString &key)
{
    const RecordTable &table = recordTable(page);
    RecordRead read;
    read.row =
        connection.select(QStringLiteral("SELECT ") + fromLatin1(table.columns) + QStringLiteral(" FROM ") +
                              fromLatin1(table.table) + QStringLiteral(" WHERE ") + fromLatin1(table.key) +
                              QStringLiteral(" = ? LIMIT 1"),
                          {key});
    if (connection.hasError()) {
        read.error = engineError(connection);
        return read;
    }
    read.ok = true;
    return read;
}

// The LIKE condition only narrows the rows; a row is counted only when findIn finds an entry for
// the label in its SubscribedLists text.
std::optional<ListMemberCounts> countListMembers(sql::Connection &profiles, const QString &label,
                                                 QString *error)
{
    // The values pass by one at a time, never held all at once.
    ListMemberCounts counts;
    const bool read = profiles.selectTexts(
        QStringLiteral("SELECT SubscribedLists FROM UserProfiles WHERE ") + holdersCondition(), {holdersPattern(label)},
        [&](const QString *columns) {
            const std::optional<SubscriptionEntry> entry = SubscriptionList::findIn(columns[0], label);
            if (!entry)
                return;
            // Every found entry is a member; only OK, opt-in and opt-out entries also count in a
            // state total, so other states show in members alone.
            ++counts.members;
            if (entry->state == kSubscriptionOk)
                ++counts.subscribers;
            else if (entry->state == kSubscriptionOptIn)
                ++counts.optIns;
            else if (entry->state == kSubscriptionOptOut)
                ++counts.optOuts;
        });
    // Either the reader returning false or an error left on the connection fails the whole count.
    if (!read || profiles.hasError())
        return failed<ListMemberCounts>(profiles, error);
    return counts;
}

std::optional<LanguageCounts> countLanguageProfiles(sql::Connection &profiles, const QString &label,
                                                    QString *error)
{
    LanguageCounts counts;
    // The total covers every profile, whatever its language, so the caller can set the language's
    // share against it.
    counts.total = profiles.count(QStringLiteral("SELECT COUNT(*) FROM UserProfiles"));
    if (profiles.hasError())
        return failed<LanguageCounts>(profiles, error);
    // Labels are unique ignoring letter case: a profile's language written in another case is this one.
    counts.withLanguage = profiles.count(
        QStringLiteral("SELECT COUNT(*) FROM UserProfiles WHERE Language = ? COLLATE NOCASE"), {label});
    if (profiles.hasError())
        return failed<LanguageCounts>(profiles, error);
    return counts;
}

std::optional<qint64> countRecords(sql::Connection &connection, RecordPage page, QString *error)
{
    const qint64 count =
        connection.count(QStringLiteral("SELECT COUNT(*) FROM ") + fromLatin1(recordTable(page).table));
    if (connection.hasError())
        return failed<qint64>(connection, error);
    return count;
}

DeleteOutcome deleteRecords(sql::Connection &connection, RecordPage page, const QStringList &keys,
                            const QSet<QString> &keepArchived)
{
    DeleteOutcome outcome;
    const RecordTable &table = recordTable(page);
    if (!beginAll({{connection, table.table}}, outcome.write))
        return outcome;
    // Only the Archive page keeps records: the caller's keepArchived plus every row whose status
    // reads ACTIVE in any letter case.
    QSet<QString> kept;
    if (page == RecordPage::Archive) {
        kept = keepArchived;
        sql::RecordSet active = connection.select(
            QStringLiteral("SELECT Identifier FROM Archive WHERE RedidazAtatus = 'ACTIVE' COLLATE NOCASE"));
        for (; !active.eof(); active.next())
            kept.insert(active.field(QStringLiteral("Identifier")));
    }
    const QString statement = QStringLiteral("DELETE FROM ") + fromLatin1(table.table) +
                              QStringLiteral(" WHERE ") + fromLatin1(table.key) + QStringLiteral(" = ?");
    // Each key is deleted by its own statement inside the one write; kept keys are reported, not
    // deleted.
    for (const QString &key : keys) {
        if (kept.contains(key)) {
            outcome.kept.insert(key);
            continue;
        }
        connection.execute(statement, {key});
        outcome.removed.insert(key);
    }
    outcome.write = finishAll({{connection, table.table}});
    // A write that did not finish clears both sets, so no key is reported as removed or kept when
    // nothing was stored.
    if (!outcome.write.ok) {
        outcome.removed.clear();
        outcome.kept.clear();
    }
    return outcome;
}

WriteOutcome deleteList(sql::Connection &lists, sql::Connection &profiles, sql::Connection &scheduler,
                        const QString &label)
{
    // All three files take part in one write, so the list, its subscription entries and its
    // scheduled mailings go together.
    const auto files = {FileWrite{lists, "MailingLists.db"}, FileWrite{profiles, "UserProfiles.db"},
                        FileWrite{scheduler, "Scheduler.db"}};
    WriteOutcome outcome;
    if (!beginAll(files, outcome))
        return outcome;
    lists.execute(QStringLiteral("DELETE FROM Lists WHERE Label = ?"), {label});

    // Each profile's subscription text is rewritten without the label's entry.
    rewriteListEntries(profiles, label,
                       [&label](SubscriptionList &entries) { return entries.remove(label); });
    // Scheduled mailings match the label in any letter case, while the Lists row is matched
    // exactly as given.
    scheduler.execute(QStringLiteral("DELETE FROM Redidaza WHERE TargetList = ? COLLATE NOCASE"), {label});
    return finishAll(files);
}

WriteOutcome deleteLanguage(sql::Connection &languages, sql::Connection &profiles, sql::Connection &scheduler,
                            const QString &label, const QString &replacement)
{
    const auto files = {FileWrite{languages, "MailingLanguages.db"}, FileWrite{profiles, "UserProfiles.db"},
                        FileWrite{scheduler, "Scheduler.db"}};
    WriteOutcome outcome;
    if (!beginAll(files, outcome))
        return outcome;
    // Labels are unique ignoring case, so "news" replacing "News" is the same language and is
    // refused.
    if (replacement.compare(label, Qt::CaseInsensitive) == 0)
        return refuse(files, QStringLiteral("A language cannot replace itself."));
    const bool replacementExists =
        languages.exists(QStringLiteral("SELECT 1 FROM Languages WHERE Label = ? LIMIT 1"), {replacement});
    // Only a confirmed absence is refused; when the lookup itself failed, the error stays on the
    // connection.
    if (!replacementExists && !languages.hasError())
        return refuse(files, QStringLiteral("The replacement language \"") + replacement +
                                 QStringLiteral("\" does not exist."));
    const QString defaults =
        QStringLiteral("SELECT COUNT(*) FROM Languages WHERE DefaultLanguage = 'TRUE' COLLATE NOCASE");
    // Counted before the delete, so the check at the end only applies when exactly one default
    // existed.
    const qint64 defaultsBefore = languages.count(defaults);
    const bool wasDefault = languages.exists(
        QStringLiteral("SELECT 1 FROM Languages WHERE Label = ? AND DefaultLanguage = 'TRUE' COLLATE NOCASE "
                       "LIMIT 1"),
        {label});

    languages.execute(QStringLiteral("DELETE FROM Languages WHERE Label = ?"), {label});
    // The default moves to the replacement only when the deleted language held it.
    if (wasDefault)
        languages.execute(QStringLiteral("UPDATE Languages SET DefaultLanguage = 'TRUE' WHERE Label = ?"),
                          {replacement});
    // Labels are unique ignoring letter case: every spelling of the label is handed over.
    profiles.execute(QStringLiteral("UPDATE UserProfiles SET Language = ? WHERE Language = ? COLLATE NOCASE"),
                     {replacement, label});
    scheduler.execute(QStringLiteral("UPDATE Redidaza SET Language = ? WHERE Language = ? COLLATE NOCASE"),
                      {replacement, label});

    // Example: one default held by the deleted language, and a replacement that does not match any
    // row; the UPDATE sets nothing, the count drops to 0, and the whole write is refused.
    if (!languages.hasError() && defaultsBefore == 1 && languages.count(defaults) != 1)
        return refuse(files, QStringLiteral("The languages would not keep exactly one default language."));
    return finishAll(files);
}

std::optional<MailingTexts> readMailingTexts(sql::Connection &connection, RecordPage page, const QString &key,
                                             QString *error)
{
    // Cleared first, so nothing with an empty error means the record is not stored, and nothing
    // with text means the SELECT failed.
    if (error)
        error->clear();
    const RecordTable &table = recordTable(page);
    sql::RecordSet row = connection.select(
        QStringLiteral("SELECT Subject,MessageBodyText,MessageBodyHTML FROM ") + fromLatin1(table.table) +
            QStringLiteral(" WHERE ") + fromLatin1(table.key) + QStringLiteral(" = ? LIMIT 1"),
        {key});
    if (connection.hasError())
        return failed<MailingTexts>(connection, error);
    if (row.eof())
        return std::nullopt;
    return MailingTexts{row.field(QStringLiteral("Subject")), row.field(QStringLiteral("MessageBodyText")),
                        row.field(QStringLiteral("MessageBodyHTML"))};
}

std::optional<QString> freeTemplateLabel(sql::Connection &templates, QString *error)
{
    const QString prefix = QStringLiteral("Mailing");
    sql::RecordSet labels =
        templates.select(QStringLiteral("SELECT Label FROM Templates WHERE Label LIKE ?"), {prefix + u'%'});
    if (templates.hasError())
        return failed<QString>(templates, error);
    QSet<QString> taken;
    for (; !labels.eof(); labels.next())
        taken.insert(labels.field(QStringLiteral("Label")).toLower());
    // Numbers are padded to four digits: with Mailing0000 and mailing0001 taken, Mailing0002 is
    // returned. The loop ends because the taken set is finite.
    for (qint64 number = 0;; ++number) {
        const QString candidate = prefix + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

TemplateSaved saveTemplate(sql::Connection &templates, const MailingTexts &texts,
                           const QByteArray &attachments)
{
    TemplateSaved saved;
    const auto files = {FileWrite{templates, "MailingTemplates.db"}};
    if (!beginAll(files, saved.write))
        return saved;
    QString error;
    // The label is chosen inside the open write, and the write is rolled back when the lookup
    // fails.
    const std::optional<QString> label = freeTemplateLabel(templates, &error);
    if (!label) {
        rollBackAll(files);
        saved.write.error = error;
        return saved;
    }
    // One time stamp serves as both the addition and the update date of the new template.
    const QString now = sqlDateTimeNow();
    const QVariant volume = storedAttachments(attachments);
    templates.insertRecord(QStringLiteral("Templates"), {{QStringLiteral("Label"), *label},
                                                         {QStringLiteral("Subject"), texts.subject},
                                                         {QStringLiteral("MessageBodyText"), texts.text},
                                                         {QStringLiteral("MessageBodyHTML"), texts.html},
                                                         {QStringLiteral("Attachments"), volume},
                                                         {QStringLiteral("AdditionDate"), now},
                                                         {QStringLiteral("UpdateDate"), now}});
    saved.write = finishAll(files);
    // The label is handed back only when the write finished, so a caller never shows a template
    // that was not stored.
    if (saved.write.ok)
        saved.label = *label;
    return saved;
}

} // namespace zelt::storage::contents
