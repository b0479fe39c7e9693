/*
 * Builds the rows shown by the record pages from the six database files: each page function
 * selects its columns, turns each record into a ListRow of ListCells, and returns it in a
 * PageRows, or the engine's error. The cells keep three values: the text shown, a tag that rowKey
 * and the handlers read, and a sort key. The profile pages share profileRowsOf. On the workspace's
 * own profiles file outside a transaction, it may split a large table into rowid ranges read on
 * worker threads and joined back in rowid order. Attachment volumes are never read: the engine
 * compares them with "None" and returns a flag.
 */
#include "storage/contents/page_rows.h"

#include "storage/database_set.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"
#include "texts/composition.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

namespace zelt::storage::contents {

namespace {

// Bound as the parameter of kHasAttachments and compared by isAttachmentVolume.
const QString kNone = QStringLiteral("None");
const QString kX = QStringLiteral("X");
const QString kArrow = QStringLiteral(" -> ");

// Whether a row's attachment volume is anything but the text "None", computed by the engine so that
// the volumes themselves are never read for a list. The volume may be stored as text or as bytes.
const QString kHasAttachments =
    QStringLiteral("CASE WHEN length(Attachments) = 4 AND CAST(Attachments AS BLOB) = CAST(? AS BLOB) "
                   "THEN 0 ELSE 1 END AS HasAttachments");

// A PageRows left with ok false, carrying only the connection's error text.
PageRows failed(const sql::Connection &connection)
{
    PageRows result;
    result.error = engineError(connection);
    return result;
}

// The text is also the sort key, so the column sorts by what it shows.
ListCell textCell(const QString &text)
{
    return ListCell{text, {}, text};
}

// The sort key is the number itself, so 10 sorts after 9 rather than before it as text would.
ListCell numberCell(qint64 number)
{
    return ListCell{QString::number(number), {}, number};
}

// The empty sort key is valid, so rows without attachments sort as the empty text, before those
// marked "X".
ListCell attachmentCell(bool hasAttachments)
{
    ListCell cell;
    cell.sortKey = QString();
    if (hasAttachments) {
        cell.text = kX;
        cell.sortKey = kX;
        cell.centred = true;
    }
    return cell;
}

// Short dates of the profile list, made once per distinct day: a table holds far fewer days than rows.
class ShortDates
{
public:
    // The locale is kept for the lifetime of the cache; each instance is used by one thread only.
    explicit ShortDates(const QLocale &locale) : m_locale(locale) {}

    // The short date of a SQL date-time text; the text unchanged when it is none.
    QString of(const QString &sqlDateTime)
    {
        // Texts without the SQL date-time shape are shown as stored and not cached.
        if (!hasSqlDateTimeShape(sqlDateTime))
            return sqlDateTime;
        // The first ten characters are the yyyy-MM-dd day, the cache key; the time of day is
        // dropped from the shown date.
        const QString day = sqlDateTime.left(10);
        auto found = m_days.constFind(day);
        if (found == m_days.constEnd()) {
            const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
            found = m_days.insert(day, date.isValid() ? m_locale.toString(date, QLocale::ShortFormat)
                                                      : sqlDateTime);
        }
        return *found;
    }

private:
    QLocale m_locale;
    QHash<QString, QString> m_days;
};

// One row of the profile list, its short date taken from shortDates.
ListRow buildProfileRow(const ProfileRowValues &values, ShortDates &shortDates)
{
    ListRow row(5);
    // Only status "OK" shows its score. Example: deliverability "87" gives "OK 87°", tag "87",
    // sort key 87 and the colour for above 80.
    if (values.profileStatus == QLatin1String("OK")) {
        const qint64 score = values.deliverability.toLongLong();
        row[0] = ListCell{values.profileStatus + QLatin1Char(' ') + values.deliverability +
                              QStringLiteral("\u00B0"),
                          values.deliverability, score, deliverabilityColor(score)};
    } else {
        // Any other status has tag and sort key -1, so those rows sort below every scored row, and
        // -1 picks the grey colour.
        row[0] = ListCell{values.profileStatus, -1, qint64(-1), deliverabilityColor(-1)};
    }
    row[1] = textCell(values.email);
    // Without a first name the cell holds the last name alone, with no leading space.
    row[2] = textCell(values.firstName.isEmpty() ? values.lastName
                                                 : values.firstName + QLatin1Char(' ') + values.lastName);
    // Tag and sort key are the raw SQL text; its fixed year-first form sorts in time order, which
    // the short local date may not.
    row[3] = ListCell{shortDates.of(values.updateDate), values.updateDate, values.updateDate};
    QList<texts::SubscriptionCellEntry> entries;
    // The stored text is parsed into entries and only labels and states reach the cell's text.
    for (const SubscriptionEntry &entry : SubscriptionList::parse(values.subscribedLists).entries())
        entries.append({entry.label, entry.state});
    row[4] = textCell(texts::subscriptionsCellText(entries));
    return row;
}

bool hasAttachmentsField(const sql::RecordSet &records)
{
    return records.integer(QStringLiteral("HasAttachments")) != 0;
}

} // namespace

// Example: code 5 with message "database is locked" gives "DB engine error... 5: database is
// locked".
QString engineError(const sql::Connection &connection)
{
    return QStringLiteral("DB engine error... ") + QString::number(connection.errorCode()) +
           QStringLiteral(": ") + connection.errorMessage();
}

QString rowKey(RecordPage page, const ListRow &row)
{
    // A column beyond the row's size gives an empty key instead of reading past the list.
    const auto text = [&row](int column) { return column < row.size() ? row.at(column).text : QString(); };
    const auto tag = [&row](int column) {
        return column < row.size() ? row.at(column).tag.toString() : QString();
    };
    // The key sits in the column each row builder puts it in: label text in column 1, archive
    // identifier as the tag of column 1, language label or scheduler identifier as the tag of
    // column 0.
    switch (page) {
    case RecordPage::UserProfiles:
    case RecordPage::Lists:
    case RecordPage::Templates:
        return text(1);
    case RecordPage::Archive:
        return tag(1);
    case RecordPage::Languages:
    case RecordPage::Scheduler:
        return tag(0);
    }
    return QString();
}

quint32 deliverabilityColor(qint64 tag)
{
    // Thresholds are checked from the highest down, so 75 takes the second colour and 81 the
    // first.
    if (tag > 80)
        return rgb(22, 62, 255);
    if (tag > 70)
        return rgb(120, 152, 255);
    if (tag > 50)
        return rgb(0, 194, 144);
    if (tag > 40)
        return rgb(255, 232, 64);
    if (tag > 30)
        return rgb(255, 112, 112);
    // -1 is the tag of a row without an OK status; every other value of 30 or below, negatives
    // included, is red.
    if (tag == -1)
        return rgb(96, 96, 96);
    return rgb(255, 0, 0);
}

// Returns 0 for any other status, which makes the list use its own text colour.
quint32 archiveStatusColor(const QString &redidazAtatus)
{
    if (redidazAtatus == QLatin1String("OK"))
        return rgb(22, 62, 255);
    if (redidazAtatus == QLatin1String("PAUSED"))
        return rgb(160, 160, 160);
    if (redidazAtatus == QLatin1String("ACTIVE"))
        return rgb(0, 194, 144);
    return 0;
}

QString archiveStatusMark(const QString &redidazAtatus, const QString &mailingOrigin)
{
    QString word = redidazAtatus;
    // Only PAUSED is shortened; OK, ACTIVE and any other text keep their stored word.
    if (redidazAtatus == QLatin1String("PAUSED"))
        word = QStringLiteral("PAUSE");
    // A status the program never writes is shown as stored, so the row still says what it holds.
    const QString prefix = mailingOrigin == QLatin1String("USER") ? QString() : QStringLiteral("SCHED_");
    // Example: status ACTIVE from an origin other than USER gives " (SCHED_ACTIVE)"; PAUSED from
    // USER gives " (PAUSE)".
    return QStringLiteral(" (") + prefix + word + QStringLiteral(")");
}

qint64 dateRuleSortKey(const QString &timeCode, int year)
{
    // Read as the list shows the rule: a day and a month around the first dot.
    const qsizetype dot = timeCode.indexOf(QLatin1Char('.'));
    // A rule "15.3" in 2024 gives dayOfYear of 1 March (61) + 15 - 1 = 75. Text that is not a
    // number reads as 0.
    if (dot >= 0) {
        const int day = timeCode.left(dot).toInt();
        const int month = timeCode.mid(dot + 1).toInt();
        // 367 puts a rule with an impossible month after every day of any year.
        if (month < 1 || month > 12)
            return 367;
        // Counted from the month's first day, so a day the year lacks (29.2, 31.4) still has its place.
        return QDate(year, month, 1).dayOfYear() + day - 1;
    }
    // Rules without a dot sort after all dated ones: 1000 plus the number formed by their digits.
    QString digits;
    for (const QChar c : timeCode) {
        if (c.isDigit())
            digits.append(c);
    }
    // At most nine digits are kept, so the number fits in the key; no digits gives 0, thus 1000.
    return 1000 + digits.left(9).toLongLong();
}

ListRow profileRow(const ProfileRowValues &values, const QLocale &locale)
{
    // A single row gets a cache of its own; the page readers keep one for all rows.
    ShortDates shortDates(locale);
    return buildProfileRow(values, shortDates);
}

ListRow listRow(qint64 number, const QString &label, const QString &description)
{
    return {numberCell(number), textCell(label), textCell(description)};
}

ListRow archiveRow(qint64 number, const ArchiveRowValues &values, const QLocale &locale)
{
    // The shown date and time follow the locale; a text that does not parse is shown as stored.
    const std::optional<QDateTime> moment = parseSqlDateTime(values.additionDate);
    const QString shown = moment ? locale.toString(moment->date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                       locale.toString(moment->time(), QLocale::ShortFormat)
                                 : values.additionDate;
    // The first cell's tag is the shown status, which keys the colour and mark, while its number
    // sorts. The second cell keys on the identifier and sorts by the raw date text.
    return {
        ListCell{QString::number(number) + archiveStatusMark(values.redidazAtatus, values.mailingOrigin),
                 values.redidazAtatus, number, archiveStatusColor(values.redidazAtatus)},
        ListCell{shown, values.identifier, values.additionDate},
        textCell(values.targetList + kArrow + values.language),
        textCell(values.subject),
        attachmentCell(values.hasAttachments),
    };
}

ListRow languageRow(const QString &label, bool isDefault)
{
    const QString text = texts::languageListEntry(label, isDefault);
    // The label itself is the tag, so rowKey finds the language whatever the shown text adds.
    return {ListCell{text, label, text}};
}

ListRow templateRow(qint64 number, const QString &label, const QString &subject, bool hasAttachments)
{
    return {numberCell(number), textCell(label), textCell(subject), attachmentCell(hasAttachments)};
}

ListRow schedulerRow(const SchedulerRowValues &values, int year)
{
    return {
        ListCell{texts::dateRuleText(values.timeCode), values.identifier,
                 dateRuleSortKey(values.timeCode, year)},
        textCell(values.targetList + kArrow + values.language),
        textCell(values.subject),
        attachmentCell(values.hasAttachments),
    };
}

bool isAttachmentVolume(const QVariant &attachments)
{
    // Bytes are compared as they are; any other value is turned to UTF-8 text first. Only an exact
    // "None" counts as no volume.
    const QByteArray bytes = attachments.typeId() == QMetaType::QByteArray ? attachments.toByteArray()
                                                                           : attachments.toString().toUtf8();
    return bytes != kNone.toLatin1();
}

namespace {

// The profile rows of a SELECT of the seven profile columns, the shown date last, from rows whose rowid
// lies in [from, to] when bounded. keep, when given, is asked for each record's SubscribedLists and drops
// the records it refuses. False with the connection's error when the SELECT failed.
bool readProfileRows(sql::Connection &profiles, const QString &sql, QVariantList params,
                     std::optional<std::pair<qint64, qint64>> rowids,
                     const std::function<bool(const QString &)> &keep, const QLocale &locale,
                     QList<ListRow> *rows)
{
    // The rowid bounds are appended to the caller's WHERE clause; params is taken by value, so the
    // caller's list is not changed.
    QString query = sql;
    if (rowids) {
        query += QStringLiteral(" AND rowid BETWEEN ? AND ?");
        params << rowids->first << rowids->second;
    }
    // One date cache per read, so each worker thread has its own.
    ShortDates shortDates(locale);
    ProfileRowValues values;
    // columns holds the seven selected values in order; index 3 is SubscribedLists and index 6 the
    // shown date.
    return profiles.selectTexts(query, params, [&](const QString *columns) {
        // keep can be called from several threads at once when the table is read in parts.
        if (keep && !keep(columns[3]))
            return;
        values = {columns[0], columns[1], columns[2], columns[3], columns[4], columns[5], columns[6]};
        rows->append(buildProfileRow(values, shortDates));
    });
}

// The profiles file of the workspace is decrypted page by page, which makes one scan of a large table
// slow: a large table is read in consecutive rowid ranges side by side, each on a connection of its own,
// and the parts are put together in rowid order, which is the order of a plain scan. Only the workspace's
// own file outside a transaction is read so (a transaction's uncommitted rows are seen by its connection
// alone); anything else, and any part that cannot be read so, is read in one scan on the connection given.
PageRows profileRowsOf(sql::Connection &profiles, const QString &columns, const QString &condition,
                       const QVariantList &params, const std::function<bool(const QString &)> &keep,
                       const QLocale &locale)
{
    // Rows per part: a table under 25000 rowids is read in one scan.
    constexpr qint64 kRowsPerPart = 12500;
    const QString sql = columns + QStringLiteral(" FROM UserProfiles WHERE ") +
                        (condition.isEmpty() ? QStringLiteral("1") : QLatin1Char('(') + condition + QLatin1Char(')'));
    std::vector<std::pair<qint64, qint64>> ranges;
    // Any other connection, or one inside a transaction, leaves ranges empty and takes the single
    // scan below.
    if (!profiles.inTransaction() && profiles.path() == databaseFilePath(DatabaseFile::UserProfiles)) {
        const sql::RecordSet bounds =
            profiles.select(QStringLiteral("SELECT min(rowid) AS First, max(rowid) AS Last FROM UserProfiles"));
        const qint64 first = bounds.integer(QStringLiteral("First"));
        const qint64 last = bounds.integer(QStringLiteral("Last"));
        qint64 parts = 1;
        // When the bounds cannot be read, the error is cleared so the single scan starts clean,
        // and parts stays 1.
        if (profiles.hasError())
            profiles.clearError();
        else
            parts = std::clamp<qint64>((last - first + 1) / kRowsPerPart, 1, qMin(8, qMax(1, QThread::idealThreadCount())));
        const qint64 span = (last - first + parts) / parts;
        for (qint64 part = 0; parts > 1 && part < parts; ++part) {
            // The ends are open, so rows added meanwhile are not left out.
            ranges.emplace_back(part == 0 ? std::numeric_limits<qint64>::min() : first + part * span,
                                part == parts - 1 ? std::numeric_limits<qint64>::max()
                                                  : first + (part + 1) * span - 1);
        }
    }

    PageRows result;
    if (ranges.size() > 1) {
        // read holds char rather than bool, because vector<bool> packs bits and concurrent writes
        // from the threads would touch shared bytes.
        std::vector<QList<ListRow>> parts(ranges.size());
        std::vector<char> read(ranges.size(), 0);
        std::vector<std::thread> workers;
        for (size_t part = 1; part < ranges.size(); ++part) {
            // Each worker opens its own connection to the profiles file, since the given
            // connection is used by this thread.
            workers.emplace_back([&, part] {
                sql::Connection own;
                read[part] = openDatabaseFile(own, DatabaseFile::UserProfiles) &&
                             readProfileRows(own, sql, params, ranges[part], keep, locale, &parts[part]);
            });
        }
        // The first range is read here on the given connection while the workers run.
        read[0] = readProfileRows(profiles, sql, params, ranges[0], keep, locale, &parts[0]);
        // All workers are joined before any return, as they write into parts and read through
        // references to this frame.
        for (std::thread &worker : workers)
            worker.join();
        // A failure of the given connection is reported as it is, with no second try.
        if (!read[0])
            return failed(profiles);
        // Parts are appended in range order, which is rowid order.
        if (std::all_of(read.cbegin(), read.cend(), [](char ok) { return ok != 0; })) {
            qsizetype total = 0;
            for (const QList<ListRow> &part : parts)
                total += part.size();
            result.rows.reserve(total);
            for (QList<ListRow> &part : parts)
                result.rows.append(std::move(part));
            result.ok = true;
            return result;
        }
    }
    // Reached with no ranges, or when a worker's part failed; the partial parts are dropped and
    // the whole table is scanned again.
    if (!readProfileRows(profiles, sql, params, std::nullopt, keep, locale, &result.rows))
        return failed(profiles);
    result.ok = true;
    return result;
}

} // namespace

PageRows userProfilesRows(sql::Connection &profiles, const QLocale &locale)
{
    // UpdateDate is selected last, so the date column shows it.
    return profileRowsOf(profiles,
                         QStringLiteral("SELECT EMailAddress,FirstName,LastName,SubscribedLists,ProfileStatus,"
                                        "Deliverability,UpdateDate"),
                         {}, {}, {}, locale);
}

PageRows foundProfilesRows(sql::Connection &profiles, const QString &condition, const QVariantList &params,
                           const std::function<bool(const QString &subscribedLists)> &keep,
                           const QLocale &locale)
{
    // AdditionDate takes the last place instead, so the found profiles show when they were added
    // in the same column.
    return profileRowsOf(profiles,
                         QStringLiteral("SELECT EMailAddress,FirstName,LastName,SubscribedLists,ProfileStatus,"
                                        "Deliverability,AdditionDate"),
                         condition, params, keep, locale);
}

PageRows listsRows(sql::Connection &lists)
{
    sql::RecordSet records =
        lists.select(QStringLiteral("SELECT Label,Description FROM Lists ORDER BY Label ASC"));
    if (lists.hasError())
        return failed(lists);
    PageRows result;
    result.ok = true;
    // Numbers start at 1 and follow the label order of the SELECT.
    for (qint64 number = 1; !records.eof(); records.next(), ++number) {
        result.rows.append(listRow(number, records.field(QStringLiteral("Label")),
                                   records.field(QStringLiteral("Description"))));
    }
    return result;
}

PageRows archiveRows(sql::Connection &archive, const QLocale &locale, const ArchiveShownState &shownState)
{
    // The addition dates are read from their index in one pass: the column lies behind the recipient
    // columns, and reading it from a row means going through megabytes of them for a large mailing. The
    // other columns lie before those.
    QHash<qint64, QString> dates;
    // rowid is the key that joins this pass to the second SELECT.
    sql::RecordSet dated = archive.select(QStringLiteral("SELECT rowid AS ArchiveRow, AdditionDate FROM Archive"));
    if (archive.hasError())
        return failed(archive);
    for (; !dated.eof(); dated.next())
        dates.insert(dated.integer(QStringLiteral("ArchiveRow")), dated.field(QStringLiteral("AdditionDate")));
    sql::RecordSet records = archive.select(
        QStringLiteral("SELECT rowid AS ArchiveRow,Identifier,Subject,") + kHasAttachments +
            QStringLiteral(",TargetList,Language,MailingOrigin,RedidazAtatus FROM Archive"),
        {kNone});
    if (archive.hasError())
        return failed(archive);
    PageRows result;
    result.ok = true;
    for (qint64 number = 1; !records.eof(); records.next(), ++number) {
        const qint64 rowid = records.integer(QStringLiteral("ArchiveRow"));
        // Each row's date comes from the first pass; a rowid it lacks costs one extra SELECT.
        auto date = dates.constFind(rowid);
        // A row added between the two reads has its date read on its own.
        const QString additionDate =
            date != dates.cend()
                ? *date
                : archive.select(QStringLiteral("SELECT AdditionDate FROM Archive WHERE rowid = ?"), {rowid})
                      .field(QStringLiteral("AdditionDate"));
        const QString identifier = records.field(QStringLiteral("Identifier"));
        const QString stored = records.field(QStringLiteral("RedidazAtatus"));
        result.rows.append(archiveRow(number,
                                      ArchiveRowValues{identifier, records.field(QStringLiteral("Subject")),
                                                       records.field(QStringLiteral("TargetList")),
                                                       records.field(QStringLiteral("Language")),
                                                       records.field(QStringLiteral("MailingOrigin")),
                                                       shownState ? shownState(identifier, stored) : stored,
                                                       additionDate, hasAttachmentsField(records)},
                                      locale));
    }
    return result;
}

PageRows languagesRows(sql::Connection &languages)
{
    sql::RecordSet records =
        languages.select(QStringLiteral("SELECT Label,DefaultLanguage FROM Languages ORDER BY Label ASC"));
    if (languages.hasError())
        return failed(languages);
    PageRows result;
    result.ok = true;
    for (; !records.eof(); records.next()) {
        // Only the exact text "TRUE" marks the default here; other letter cases show as not
        // default.
        result.rows.append(
            languageRow(records.field(QStringLiteral("Label")),
                        records.field(QStringLiteral("DefaultLanguage")) == QLatin1String("TRUE")));
    }
    return result;
}

PageRows templatesRows(sql::Connection &templates)
{
    sql::RecordSet records = templates.select(QStringLiteral("SELECT Label,Subject,") + kHasAttachments +
                                                  QStringLiteral(" FROM Templates ORDER BY Label ASC"),
                                              {kNone});
    if (templates.hasError())
        return failed(templates);
    PageRows result;
    result.ok = true;
    for (qint64 number = 1; !records.eof(); records.next(), ++number) {
        result.rows.append(templateRow(number, records.field(QStringLiteral("Label")),
                                       records.field(QStringLiteral("Subject")),
                                       hasAttachmentsField(records)));
    }
    return result;
}

PageRows schedulerRows(sql::Connection &scheduler, int year)
{
    sql::RecordSet records = scheduler.select(QStringLiteral("SELECT Identifier,TimeCode,TargetList,Language,"
                                                             "Subject,") +
                                                  kHasAttachments + QStringLiteral(" FROM Redidaza"),
                                              {kNone});
    if (scheduler.hasError())
        return failed(scheduler);
    PageRows result;
    result.ok = true;
    for (; !records.eof(); records.next()) {
        result.rows.append(schedulerRow(
            SchedulerRowValues{
                records.field(QStringLiteral("Identifier")), records.field(QStringLiteral("TimeCode")),
                records.field(QStringLiteral("TargetList")), records.field(QStringLiteral("Language")),
                records.field(QStringLiteral("Subject")), hasAttachmentsField(records)},
            year));
    }
    return result;
}

Labels selectLabels(sql::Connection &connection, LabelTable table)
{
    // int(table) indexes this array, so the LabelTable values must run 0, 1, 2 in the order Lists,
    // Languages, Templates.
    static const QString statements[] = {QStringLiteral("SELECT Label FROM Lists"),
                                         QStringLiteral("SELECT Label FROM Languages"),
                                         QStringLiteral("SELECT Label FROM Templates")};
    sql::RecordSet records = connection.select(statements[int(table)]);
    Labels result;
    if (connection.hasError()) {
        result.error = engineError(connection);
        return result;
    }
    result.ok = true;
    for (; !records.eof(); records.next())
        result.labels.append(records.field(QStringLiteral("Label")));
    return result;
}

std::optional<bool> hasProfiles(sql::Connection &profiles, QString *error)
{
    // nullopt stands for an engine error, with its text in *error when error is given; otherwise
    // whether any profile row exists.
    const bool found = profiles.exists(QStringLiteral("SELECT 1 FROM UserProfiles LIMIT 1"));
    if (profiles.hasError()) {
        if (error)
            *error = engineError(profiles);
        return std::nullopt;
    }
    return found;
}

} // namespace zelt::storage::contents
