#include "remote/tasks/scheduled_redidaza.h"

#include "platform/log.h"
#include "platform/regex.h"
#include "platform/shared_dictionary.h"
#include "storage/database_set.h"
#include "storage/date_time.h"
#include "storage/identifier.h"
#include "storage/sample_rows.h"
#include "storage/sql/connection.h"
#include "storage/sql/sql_text.h"
#include "storage/subscriptions.h"

#include <QDate>
#include <QSet>
#include <QStringList>

#include <optional>

namespace RemoteManagement {
namespace {

using zelt::sql::Connection;
using zelt::sql::RecordSet;
using zelt::storage::DatabaseSet;

// The log prefixes of the two rules.
const QString kYearlyOrigin = QStringLiteral("RemoteManagement.ScheduledRedidazaGenerate.Run");
const QString kDaysOrigin = QStringLiteral("RemoteManagement.ScheduledRedidazaGenerate");

constexpr qint64 kSecondsPerDay = 86400;

// The span a call covers: after `after` (exclusive) up to `now` (inclusive). A first generation covers
// the day before now, which makes both rules fall back to the plain test for today.
struct Span
{
    QDateTime after;
    QDateTime now;
    bool first = false;
};

Span spanOf(const QDateTime &now, const QString &previousGeneration)
{
    Span span;
    span.now = now;
    const std::optional<QDateTime> previous = previousGeneration == zelt::storage::kNeverDate
                                                  ? std::nullopt
                                                  : zelt::storage::parseSqlDateTime(previousGeneration);
    span.first = !previous;
    span.after = previous ? *previous : now.addSecs(-kSecondsPerDay);
    return span;
}

bool yearlyDue(int day, int month, const Span &span)
{
    const QDate today = span.now.date();
    if (span.first)
        return today.day() == day && today.month() == month;
    // A date that fell between two generations is due once, however many days the runs drifted;
    // 29.2 exists only in leap years and 31.4 never.
    const QDate after = span.after.date();
    for (int year = after.year(); year <= today.year(); ++year) {
        const QDate date(year, month, day);
        if (date.isValid() && date > after && date <= today)
            return true;
    }
    return false;
}

bool daysDue(const QDateTime &entryDate, qint64 days, const Span &span)
{
    // For a first generation this is the whole-days test: floor(seconds since the entry / 86400) == n.
    const QDateTime falls = entryDate.addSecs(days * kSecondsPerDay);
    return falls > span.after && falls <= span.now;
}

struct Mailing
{
    QString timeCode;
    QString subject;
    QString textBody;
    QString htmlBody;
    QVariant attachments; // the volume's bytes, or the text "None"
    QString targetList;
    QString language;
};

Mailing readMailing(const RecordSet &row)
{
    Mailing mailing{row.field(QStringLiteral("TimeCode")),
                    row.field(QStringLiteral("Subject")),
                    row.field(QStringLiteral("MessageBodyText")),
                    row.field(QStringLiteral("MessageBodyHTML")),
                    {},
                    row.field(QStringLiteral("TargetList")),
                    row.field(QStringLiteral("Language"))};
    const QByteArray volume = row.bytes(QStringLiteral("Attachments"));
    // A mailing stored without a volume has no attachments, like one stored with "None".
    if (volume.isEmpty() || (volume.size() == 4 && QString::fromLatin1(volume).compare(
                                                       QStringLiteral("None"), Qt::CaseInsensitive) == 0))
        mailing.attachments = QStringLiteral("None");
    else
        mailing.attachments = volume;
    return mailing;
}

// Which profiles of a mailing count as recipients; for an n-days rule, n.
struct Rule
{
    bool yearly = false;
    qint64 days = 0;
};

// The addresses, in profile order and each once, of the mailing's language with status "OK" whose
// entry of the target list is "OK" or "OPTOUT" and, for an n-days rule, whose n-th day falls in the
// span. False when the select failed (the profiles connection holds the error).
bool findRecipients(Connection &profiles, const Mailing &mailing, const Rule &rule, const Span &span,
                    QStringList &recipients)
{
    // LIKE narrows the rows; the entry module then decides on the exact label.
    const QString list = zelt::sql::escapeLike(mailing.targetList);
    RecordSet rows = profiles.select(
        QStringLiteral("SELECT EMailAddress,SubscribedLists FROM UserProfiles "
                       "WHERE (SubscribedLists LIKE ? ESCAPE '\\' OR SubscribedLists LIKE ? ESCAPE '\\') "
                       "AND Language = ? COLLATE NOCASE AND ProfileStatus = 'OK' ORDER BY rowid"),
        {u'%' + list + QStringLiteral(",OK%"), u'%' + list + QStringLiteral(",OPTOUT%"), mailing.language});
    if (profiles.hasError())
        return false;
    QSet<QString> seen;
    for (; !rows.eof(); rows.next()) {
        const std::optional<zelt::storage::SubscriptionEntry> entry =
            zelt::storage::SubscriptionList::parse(rows.field(QStringLiteral("SubscribedLists")))
                .find(mailing.targetList);
        if (!entry || entry->state == zelt::storage::kSubscriptionOptIn)
            continue;
        if (!rule.yearly) {
            const std::optional<QDateTime> entryDate = zelt::storage::parseSqlDateTime(entry->date);
            if (!entryDate || !daysDue(*entryDate, rule.days, span))
                continue;
        }
        const QString address = rows.field(QStringLiteral("EMailAddress"));
        if (!seen.contains(address.toLower())) {
            seen.insert(address.toLower());
            recipients.append(address);
        }
    }
    return true;
}

// Drops the addresses that a call cut short after the previous generation already put into a row of
// the same mailing, so a repeated generation sends nobody the mailing twice. False when the select
// failed (the archive connection holds the error).
bool dropAlreadyGenerated(Connection &archive, const Mailing &mailing, const Span &span,
                          QStringList &recipients)
{
    RecordSet rows = archive.select(
        QStringLiteral(
            "SELECT RecipientsPending,RecipientsSuccess,RecipientsFailed FROM Archive "
            "WHERE MailingOrigin = 'SCHEDULER' AND TargetList = ? AND Language = ? AND Subject = ? "
            "AND MessageBodyText = ? AND MessageBodyHTML = ? AND AdditionDate > ?"),
        {mailing.targetList, mailing.language, mailing.subject, mailing.textBody, mailing.htmlBody,
         zelt::storage::sqlDateTime(span.after)});
    if (archive.hasError())
        return false;
    QSet<QString> generated;
    for (; !rows.eof(); rows.next()) {
        for (const QString &column :
             {QStringLiteral("RecipientsPending"), QStringLiteral("RecipientsSuccess"),
              QStringLiteral("RecipientsFailed")}) {
            const QStringList addresses = rows.field(column).split(u'|', Qt::SkipEmptyParts);
            for (const QString &address : addresses)
                generated.insert(address.toLower());
        }
    }
    if (!generated.isEmpty())
        recipients.removeIf(
            [&generated](const QString &address) { return generated.contains(address.toLower()); });
    return true;
}

bool insertArchiveRow(Connection &archive, const Mailing &mailing, const QStringList &recipients,
                      const QDateTime &now)
{
    const QString today = zelt::storage::sqlDateTime(now);
    QString pending;
    for (const QString &address : recipients)
        pending += address + u'|';
    return archive.insertRecord(QStringLiteral("Archive"),
                                {{QStringLiteral("Identifier"), zelt::storage::createIdentifier(now)},
                                 {QStringLiteral("Subject"), mailing.subject},
                                 {QStringLiteral("MessageBodyText"), mailing.textBody},
                                 {QStringLiteral("MessageBodyHTML"), mailing.htmlBody},
                                 {QStringLiteral("Attachments"), mailing.attachments},
                                 {QStringLiteral("TargetList"), mailing.targetList},
                                 {QStringLiteral("Language"), mailing.language},
                                 {QStringLiteral("MailingOrigin"), QStringLiteral("SCHEDULER")},
                                 {QStringLiteral("MailsTotal"), QString::number(recipients.size())},
                                 {QStringLiteral("MailsSent"), QStringLiteral("0")},
                                 {QStringLiteral("RedidazAtatus"), QStringLiteral("PAUSED")},
                                 {QStringLiteral("RecipientsPending"), pending},
                                 {QStringLiteral("RecipientsSuccess"), QString()},
                                 {QStringLiteral("RecipientsFailed"), QString()},
                                 {QStringLiteral("AdditionDate"), today}}) &&
           archive.commit();
}

ScheduledRedidazaResult fail(const QString &origin, const Connection &failed, DatabaseSet &databases,
                             zelt::platform::SharedDictionary &run)
{
    MyLog::AddEntry(QStringLiteral("Error"),
                    origin + QStringLiteral(": DB engine error... ") + QString::number(failed.errorCode()) +
                        QStringLiteral(": ") + failed.errorMessage(),
                    true);
    databases.mailArchive().rollback();
    run.set(QStringLiteral("Status"), 93);
    return ScheduledRedidazaResult::DatabaseError;
}

} // namespace

ScheduledRedidazaResult ScheduledRedidazaGenerate(DatabaseSet &databases,
                                                  zelt::platform::SharedDictionary &run, const QDateTime &now,
                                                  const QString &previousGeneration)
{
    const Span span = spanOf(now, previousGeneration);
    Connection &scheduler = databases.scheduler();
    Connection &profiles = databases.userProfiles();
    Connection &archive = databases.mailArchive();

    RecordSet mailings = scheduler.select(QStringLiteral("SELECT * FROM Redidaza ORDER BY rowid"));
    if (scheduler.hasError())
        return fail(kDaysOrigin, scheduler, databases, run);

    const zelt::platform::Regex yearlyPattern(QStringLiteral("(\\d{1,2})\\.(\\d{1,2})"));
    for (; !mailings.eof(); mailings.next()) {
        const Mailing mailing = readMailing(mailings);
        const zelt::platform::RegexMatch date = yearlyPattern.match(mailing.timeCode);
        Rule rule;
        rule.yearly = date.hasMatch();
        bool due = false;
        if (rule.yearly) {
            due = yearlyDue(date.captured(1).toInt(), date.captured(2).toInt(), span);
        } else {
            // A day count that is no whole number is never due.
            bool isNumber = false;
            rule.days = mailing.timeCode.trimmed().toLongLong(&isNumber);
            due = isNumber && rule.days >= 0;
        }
        const QString &origin = rule.yearly ? kYearlyOrigin : kDaysOrigin;

        if (due) {
            QStringList recipients;
            if (!findRecipients(profiles, mailing, rule, span, recipients))
                return fail(origin, profiles, databases, run);
            if (!recipients.isEmpty() && !dropAlreadyGenerated(archive, mailing, span, recipients))
                return fail(origin, archive, databases, run);
            if (!recipients.isEmpty() && !insertArchiveRow(archive, mailing, recipients, now))
                return fail(origin, archive, databases, run);
        }

        if (run.boolean(QStringLiteral("UserCancellationRequest"), false)) {
            run.set(QStringLiteral("Status"), 99);
            return ScheduledRedidazaResult::Cancelled;
        }
    }
    return ScheduledRedidazaResult::Completed;
}

} // namespace RemoteManagement
