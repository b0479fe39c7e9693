/*
 * Maps each record page to its table, key column and form columns, and rewrites the
 * SubscribedLists values of chosen profiles. rewriteListEntries narrows the rows with the LIKE
 * that holdersCondition and holdersPattern build, then rewriteProfileEntries parses each value,
 * lets the callback edit it and writes back only the rows it changed, by rowid. Nothing here opens
 * or ends a transaction, so the caller's connection decides whether the updates commit.
 */
#include "storage/contents/records_internal.h"

#include "storage/sql/sql_text.h"

namespace zelt::storage::contents {

const RecordTable &recordTable(RecordPage page)
{
    // The page's number indexes this array, so the rows must stay in the order of RecordPage's
    // values; a new page needs its row at the same position.
    static const RecordTable tables[] = {
        {"UserProfiles", "EMailAddress",
         "EMailAddress,Salutation,FirstName,LastName,CustomField1,CustomField2,CustomField3,CustomField4,"
         "CustomField5,CustomField6,SubscribedLists,Language,ProfileStatus"},
        {"Lists", "Label", "Label,Description,InternalList,SendWelcomeMail,SendGoodbyeMail,RequireOptOut"},
        {"Archive", "Identifier",
         "Identifier,Subject,RedidazAtatus,MessageBodyText,MessageBodyHTML,MailsTotal,MailsSent,Attachments,"
         "RecipientsFailed"},
        {"Languages", "Label",
         "Label,OptInSubject,OptInMessageBody,WelcomeSubject,WelcomeMessageBody,OptOutSubject,"
         "OptOutMessageBody,GoodbyeSubject,GoodbyeMessageBody,ErrorNotificationSubject,"
         "ErrorNotificationMessageBody"},
        {"Templates", "Label", "Label,Subject,MessageBodyText,MessageBodyHTML,Attachments"},
        {"Redidaza", "Identifier",
         "Identifier,TimeCode,Subject,MessageBodyText,MessageBodyHTML,TargetList,Language,Attachments"},
    };
    return tables[int(page)];
}

void rewriteProfileEntries(sql::Connection &profiles, const QString &whereClause, const QVariantList &params,
                           const std::function<int(SubscriptionList &entries)> &change)
{
    // rowid is read under an alias so each row can be updated without going through its key
    // column; whereClause is appended as it stands, so values belong in params.
    sql::RecordSet holders = profiles.select(
        QStringLiteral("SELECT rowid AS ProfileRow, SubscribedLists FROM UserProfiles WHERE ") + whereClause,
        params);
    const int rowColumn = holders.columnPosition(QStringLiteral("ProfileRow"));
    const int listsColumn = holders.columnPosition(QStringLiteral("SubscribedLists"));
    const QString update = QStringLiteral("UPDATE UserProfiles SET SubscribedLists = ? WHERE rowid = ?");
    for (; !holders.eof(); holders.next()) {
        SubscriptionList entries = SubscriptionList::parse(holders.fieldAt(listsColumn));
        // A zero count skips the UPDATE, so profiles the callback left alone are never written;
        // UpdateDate is not in the SET list and keeps its value.
        if (change(entries) > 0)
            profiles.execute(update, {entries.toString(), holders.fieldAt(rowColumn).toLongLong()});
    }
}

QString holdersCondition()
{
    // The leading '|' makes the first entry look like every later one, so one pattern matches an
    // entry in any position; e.g. "MyNews,OK" becomes "|MyNews,OK", which does not match
    // "%|News,%".
    return QStringLiteral("'|' || SubscribedLists LIKE ? ESCAPE '\\'");
}

QString holdersPattern(const QString &label)
{
    // The label is escaped so that a % or _ in it matches only itself.
    return QStringLiteral("%|") + sql::escapeLike(label) + QStringLiteral(",%");
}

void rewriteListEntries(sql::Connection &profiles, const QString &label,
                        const std::function<int(SubscriptionList &entries)> &change)
{
    // The LIKE only narrows the rows read; the entries themselves decide, by their whole label.
    rewriteProfileEntries(profiles, holdersCondition(), {holdersPattern(label)}, change);
}

} // namespace zelt::storage::contents
