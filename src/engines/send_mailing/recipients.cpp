#include "engines/send_mailing/recipients.h"

#include "mail/deliverability.h"
#include "platform/log.h"
#include "storage/recipient_journal.h"
#include "storage/sql/connection.h"
#include "storage/sql/sql_text.h"
#include "storage/subscriptions.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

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

// The key by which an address finds its profile: SQLite's NOCASE folds the ASCII letters only.
QString profileKey(QString address)
{
    for (QChar &c : address) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return address;
}

// Calls take with the address of every profile that receives the mailings of listLabel, in profile order;
// only profiles of language when one is given. False when the database reported an error.
bool forEachListRecipient(sql::Connection &profiles, const QString &listLabel,
                          const std::optional<QString> &language,
                          const std::function<void(const QString &address)> &take)
{
    // The LIKE only narrows the rows read (every entry of the list holds its label and a comma); which
    // profiles count is decided by the one rule, on the exact label.
    const QString pattern = u'%' + sql::escapeLike(listLabel) + QStringLiteral(",%");
    const QString select =
        QStringLiteral("SELECT rowid AS ProfileRow, EMailAddress, ProfileStatus, SubscribedLists "
                       "FROM UserProfiles WHERE rowid > ? ") +
        (language ? QStringLiteral("AND Language = ? COLLATE NOCASE ") : QString()) +
        QStringLiteral("AND SubscribedLists LIKE ? ESCAPE '\\' ORDER BY rowid LIMIT ?");
    qint64 after = 0;
    while (true) {
        QVariantList values{after};
        if (language)
            values.append(*language);
        values << pattern << kRowsPerChunk;
        sql::RecordSet rows = profiles.select(select, values);
        if (profiles.hasError())
            return false;
        for (; !rows.eof(); rows.next()) {
            after = rows.integer(QStringLiteral("ProfileRow"));
            if (storage::receivesMailingsOf(rows.field(QStringLiteral("ProfileStatus")),
                                            rows.field(QStringLiteral("SubscribedLists")), listLabel))
                take(rows.field(QStringLiteral("EMailAddress")));
        }
        if (rows.rowCount() < kRowsPerChunk)
            return true;
    }
}

} // namespace

bool selectMailingRecipients(sql::Connection &profiles, const QString &listLabel, const QString &language,
                             QStringList *recipients)
{
    recipients->clear();
    QSet<QString> seen;
    return forEachListRecipient(profiles, listLabel, language,
                                [&](const QString &address) { appendOnce(recipients, &seen, address); });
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

bool keepListRecipients(sql::Connection &profiles, const QString &listLabel, QStringList *recipients,
                        QStringList *leftOut)
{
    leftOut->clear();
    QSet<QString> receiving;
    if (!forEachListRecipient(profiles, listLabel, std::nullopt,
                              [&](const QString &address) { receiving.insert(profileKey(address)); }))
        return false;
    QStringList kept;
    for (const QString &address : std::as_const(*recipients))
        (receiving.contains(profileKey(address)) ? kept : *leftOut).append(address);
    *recipients = std::move(kept);
    return true;
}

ResumedRecipients resumeRecipients(sql::Connection &profiles, sql::Connection &archive,
                                   const QString &identifier, const QString &listLabel,
                                   const QString &pending, const QString &failed, const QString &routine)
{
    ResumedRecipients resumed;
    resumed.recipients = resumedRecipients(pending, failed);
    QStringList leftOut;
    if (!resumed.recipients.isEmpty() &&
        !keepListRecipients(profiles, listLabel, &resumed.recipients, &leftOut)) {
        resumed.failure = ResumedRecipients::Failure::Profiles;
        return resumed;
    }
    resumed.leftOut = leftOut.size();
    if (leftOut.isEmpty())
        return resumed;
    // Written and committed before any message goes out, so a crash keeps the removal; the journal has just
    // been folded into the row, so no earlier answer of theirs is left to put them back.
    const QSet<QString> gone(leftOut.cbegin(), leftOut.cend());
    archive.execute(QStringLiteral("UPDATE Archive SET RecipientsPending = ?, RecipientsFailed = ? "
                                   "WHERE Identifier = ?"),
                    {storage::recipientColumnWithout(pending, gone),
                     storage::recipientColumnWithout(failed, gone), identifier});
    if (archive.hasError()) {
        resumed.failure = ResumedRecipients::Failure::Archive;
        return resumed;
    }
    // The counters in the same commit. With nobody left the mailing is complete: a row left unfinished with
    // empty columns would look like a mailing that never stored its recipients.
    if (!Mails::RefreshStatsMailArchive(archive, identifier,
                                        resumed.recipients.isEmpty() ? QStringLiteral("OK") : QString())) {
        resumed.failure = ResumedRecipients::Failure::Recount;
        return resumed;
    }
    MyLog::AddEntry(
        QStringLiteral("Info"),
        routine + QStringLiteral(": ") + QString::number(leftOut.size()) +
            QStringLiteral(" recipient(s) of the mailing ") + identifier +
            QStringLiteral(" were left out because they are no longer subscribed to the list \"") +
            listLabel + QStringLiteral("\"."),
        false);
    return resumed;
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
