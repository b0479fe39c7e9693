#include "storage/contents/page_rows.h"

#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"
#include "texts/composition.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

namespace zelt::storage::contents {

namespace {

const QString kNone = QStringLiteral("None");
const QString kX = QStringLiteral("X");
const QString kArrow = QStringLiteral(" -> ");

// Whether a row's attachment volume is anything but the text "None", computed by the engine so that
// the volumes themselves are never read for a list. The volume may be stored as text or as bytes.
const QString kHasAttachments =
    QStringLiteral("CASE WHEN length(Attachments) = 4 AND CAST(Attachments AS BLOB) = CAST(? AS BLOB) "
                   "THEN 0 ELSE 1 END AS HasAttachments");

PageRows failed(const sql::Connection &connection)
{
    PageRows result;
    result.error = engineError(connection);
    return result;
}

ListCell textCell(const QString &text)
{
    return ListCell{text, {}, text};
}

ListCell numberCell(qint64 number)
{
    return ListCell{QString::number(number), {}, number};
}

ListCell attachmentCell(const sql::RecordSet &records)
{
    ListCell cell;
    cell.sortKey = QString();
    if (records.integer(QStringLiteral("HasAttachments")) != 0) {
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
    explicit ShortDates(const QLocale &locale) : m_locale(locale) {}

    // The short date of a SQL date-time text; the text unchanged when it is none.
    QString of(const QString &sqlDateTime)
    {
        if (!hasSqlDateTimeShape(sqlDateTime))
            return sqlDateTime;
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

} // namespace

QString engineError(const sql::Connection &connection)
{
    return QStringLiteral("DB engine error... ") + QString::number(connection.errorCode()) +
           QStringLiteral(": ") + connection.errorMessage();
}

QString rowKey(RecordPage page, const ListRow &row)
{
    const auto text = [&row](int column) { return column < row.size() ? row.at(column).text : QString(); };
    const auto tag = [&row](int column) {
        return column < row.size() ? row.at(column).tag.toString() : QString();
    };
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
    if (tag == -1)
        return rgb(96, 96, 96);
    return rgb(255, 0, 0);
}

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
    if (redidazAtatus == QLatin1String("PAUSED"))
        word = QStringLiteral("PAUSE");
    // A status the program never writes is shown as stored, so the row still says what it holds.
    const QString prefix = mailingOrigin == QLatin1String("USER") ? QString() : QStringLiteral("SCHED_");
    return QStringLiteral(" (") + prefix + word + QStringLiteral(")");
}

qint64 dateRuleSortKey(const QString &timeCode, int year)
{
    // Read as the list shows the rule: a day and a month around the first dot.
    const qsizetype dot = timeCode.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const int day = timeCode.left(dot).toInt();
        const int month = timeCode.mid(dot + 1).toInt();
        if (month < 1 || month > 12)
            return 367;
        // Counted from the month's first day, so a day the year lacks (29.2, 31.4) still has its place.
        return QDate(year, month, 1).dayOfYear() + day - 1;
    }
    QString digits;
    for (const QChar c : timeCode) {
        if (c.isDigit())
            digits.append(c);
    }
    return 1000 + digits.left(9).toLongLong();
}

PageRows userProfilesRows(sql::Connection &profiles, const QLocale &locale)
{
    sql::RecordSet records = profiles.select(
        QStringLiteral("SELECT EMailAddress,FirstName,LastName,SubscribedLists,ProfileStatus,Deliverability,"
                       "UpdateDate FROM UserProfiles"));
    if (profiles.hasError())
        return failed(profiles);

    PageRows result;
    result.ok = true;
    result.rows.reserve(records.rowCount());
    ShortDates shortDates(locale);
    const QString ok = QStringLiteral("OK");
    const QString degree = QStringLiteral("\u00B0");
    for (; !records.eof(); records.next()) {
        ListRow row(5);
        const QString status = records.field(QStringLiteral("ProfileStatus"));
        if (status == ok) {
            const QString deliverability = records.field(QStringLiteral("Deliverability"));
            const qint64 score = deliverability.toLongLong();
            row[0] = ListCell{status + QLatin1Char(' ') + deliverability + degree, deliverability, score,
                              deliverabilityColor(score)};
        } else {
            row[0] = ListCell{status, -1, qint64(-1), deliverabilityColor(-1)};
        }
        row[1] = textCell(records.field(QStringLiteral("EMailAddress")));
        const QString firstName = records.field(QStringLiteral("FirstName"));
        const QString lastName = records.field(QStringLiteral("LastName"));
        row[2] = textCell(firstName.isEmpty() ? lastName : firstName + QLatin1Char(' ') + lastName);
        const QString updateDate = records.field(QStringLiteral("UpdateDate"));
        row[3] = ListCell{shortDates.of(updateDate), updateDate, updateDate};
        QList<texts::SubscriptionCellEntry> entries;
        for (const SubscriptionEntry &entry :
             SubscriptionList::parse(records.field(QStringLiteral("SubscribedLists"))).entries())
            entries.append({entry.label, entry.state});
        row[4] = textCell(texts::subscriptionsCellText(entries));
        result.rows.append(std::move(row));
    }
    return result;
}

PageRows listsRows(sql::Connection &lists)
{
    sql::RecordSet records =
        lists.select(QStringLiteral("SELECT Label,Description FROM Lists ORDER BY Label ASC"));
    if (lists.hasError())
        return failed(lists);
    PageRows result;
    result.ok = true;
    for (qint64 number = 1; !records.eof(); records.next(), ++number) {
        result.rows.append({numberCell(number), textCell(records.field(QStringLiteral("Label"))),
                            textCell(records.field(QStringLiteral("Description")))});
    }
    return result;
}

PageRows archiveRows(sql::Connection &archive, const QLocale &locale)
{
    sql::RecordSet records = archive.select(
        QStringLiteral("SELECT Identifier,Subject,") + kHasAttachments +
            QStringLiteral(",TargetList,Language,MailingOrigin,RedidazAtatus,AdditionDate FROM Archive"),
        {kNone});
    if (archive.hasError())
        return failed(archive);
    PageRows result;
    result.ok = true;
    for (qint64 number = 1; !records.eof(); records.next(), ++number) {
        const QString status = records.field(QStringLiteral("RedidazAtatus"));
        const QString origin = records.field(QStringLiteral("MailingOrigin"));
        const QString added = records.field(QStringLiteral("AdditionDate"));
        const std::optional<QDateTime> moment = parseSqlDateTime(added);
        const QString shown = moment
                                  ? locale.toString(moment->date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                        locale.toString(moment->time(), QLocale::ShortFormat)
                                  : added;
        result.rows.append({
            ListCell{QString::number(number) + archiveStatusMark(status, origin), status, number,
                     archiveStatusColor(status)},
            ListCell{shown, records.field(QStringLiteral("Identifier")), added},
            textCell(records.field(QStringLiteral("TargetList")) + kArrow +
                     records.field(QStringLiteral("Language"))),
            textCell(records.field(QStringLiteral("Subject"))),
            attachmentCell(records),
        });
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
        const QString label = records.field(QStringLiteral("Label"));
        const bool isDefault = records.field(QStringLiteral("DefaultLanguage")) == QLatin1String("TRUE");
        const QString text = texts::languageListEntry(label, isDefault);
        result.rows.append({ListCell{text, label, text}});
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
        result.rows.append({numberCell(number), textCell(records.field(QStringLiteral("Label"))),
                            textCell(records.field(QStringLiteral("Subject"))), attachmentCell(records)});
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
        const QString timeCode = records.field(QStringLiteral("TimeCode"));
        result.rows.append({
            ListCell{texts::dateRuleText(timeCode), records.field(QStringLiteral("Identifier")),
                     dateRuleSortKey(timeCode, year)},
            textCell(records.field(QStringLiteral("TargetList")) + kArrow +
                     records.field(QStringLiteral("Language"))),
            textCell(records.field(QStringLiteral("Subject"))),
            attachmentCell(records),
        });
    }
    return result;
}

Labels selectLabels(sql::Connection &connection, LabelTable table)
{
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
    const bool found = profiles.exists(QStringLiteral("SELECT 1 FROM UserProfiles LIMIT 1"));
    if (profiles.hasError()) {
        if (error)
            *error = engineError(profiles);
        return std::nullopt;
    }
    return found;
}

} // namespace zelt::storage::contents
