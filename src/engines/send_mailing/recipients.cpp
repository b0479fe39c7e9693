#include "engines/send_mailing/recipients.h"

#include "storage/sql/connection.h"
#include "storage/sql/sql_text.h"
#include "storage/subscriptions.h"

#include <QSet>

#include <algorithm>

namespace zelt::engines::send_mailing {
namespace {

// Rows read per query, so a large list never sits in memory whole as a record set.
constexpr int kRowsPerChunk = 5000;

void appendOnce(QStringList *list, QSet<QString> *seen, const QString &address)
{
    if (address.isEmpty() || seen->contains(address))
        return;
    seen->insert(address);
    list->append(address);
}

// No address in the column: empty, or nothing but separators.
bool holdsNoAddress(const QString &column)
{
    return std::all_of(column.cbegin(), column.cend(), [](QChar c) { return c == u'|'; });
}

} // namespace

bool selectMailingRecipients(sql::Connection &profiles, const QString &listLabel, const QString &language,
                             QStringList *recipients)
{
    recipients->clear();
    QSet<QString> seen;
    // The LIKE only narrows the rows read (every entry of the list holds its label and a comma); which
    // entries count is decided by the subscription module, on the exact label.
    const QString pattern = u'%' + sql::escapeLike(listLabel) + QStringLiteral(",%");
    qint64 after = 0;
    while (true) {
        sql::RecordSet rows = profiles.select(
            QStringLiteral("SELECT rowid AS ProfileRow, EMailAddress, SubscribedLists FROM UserProfiles "
                           "WHERE rowid > ? AND Language = ? COLLATE NOCASE AND ProfileStatus = ? "
                           "AND SubscribedLists LIKE ? ESCAPE '\\' ORDER BY rowid LIMIT ?"),
            {after, language, QStringLiteral("OK"), pattern, kRowsPerChunk});
        if (profiles.hasError())
            return false;
        for (; !rows.eof(); rows.next()) {
            after = rows.integer(QStringLiteral("ProfileRow"));
            const auto entry = storage::SubscriptionList::parse(rows.field(QStringLiteral("SubscribedLists")))
                                   .find(listLabel);
            if (entry &&
                (entry->state == storage::kSubscriptionOk || entry->state == storage::kSubscriptionOptOut))
                appendOnce(recipients, &seen, rows.field(QStringLiteral("EMailAddress")));
        }
        if (rows.rowCount() < kRowsPerChunk)
            return true;
    }
}

QStringList resumedRecipients(const QString &recipientsPending, const QString &recipientsFailed)
{
    QStringList recipients;
    QSet<QString> seen;
    // The two columns are joined first, as one text: a pending column without its last "|" runs into the
    // first failed address, exactly as the stored texts say.
    const QString joined = recipientsPending + recipientsFailed;
    for (const QString &address : joined.split(u'|', Qt::SkipEmptyParts))
        appendOnce(&recipients, &seen, address);
    return recipients;
}

QString recipientColumn(const QStringList &addresses)
{
    QString column;
    qsizetype length = 0;
    for (const QString &address : addresses)
        length += address.size() + 1;
    column.reserve(length);
    for (const QString &address : addresses)
        column.append(address).append(u'|');
    return column;
}

bool awaitsRecipients(const QString &origin, const QString &status, const QString &pending,
                      const QString &success, const QString &failed)
{
    return origin == QLatin1String("USER") && status != QLatin1String("OK") && holdsNoAddress(pending) &&
           holdsNoAddress(success) && holdsNoAddress(failed);
}

} // namespace zelt::engines::send_mailing
