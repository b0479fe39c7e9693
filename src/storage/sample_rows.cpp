/*
 * Fills newly created database files with their starter rows, one helper per table, each a single
 * insertRecord call on the caller's connection with a fixed list of column and value pairs.
 * insertSampleRows picks the helper by DatabaseFile, and ensureStatisticsRow reuses the Statistics
 * helper for a table that exists but has no row. No helper opens or commits a transaction, so the
 * caller's transaction decides whether the rows stay.
 */
#include "storage/sample_rows.h"

#include "storage/sql/connection.h"

namespace zelt::storage {
namespace {

// Both date columns start at kNeverDate. The Scheduler case and ensureStatisticsRow both insert
// through this helper, so a newly created file and one whose table was added later get the same
// row.
bool insertStatistics(sql::Connection &connection)
{
    return connection.insertRecord(QStringLiteral("Statistics"),
                                   {{QStringLiteral("LastRemoteManagementExecutionDate"), kNeverDate},
                                    {QStringLiteral("LastScheduledRedidazaExecutionDate"), kNeverDate}});
}

// The now argument dates both AdditionDate and UpdateDate, so a starter row looks untouched since
// it was added.
bool insertEnglish(sql::Connection &connection, const QString &now)
{
    // The greeting and the signature wrap four of the five system mails. The error notification
    // keeps its own plain "Hello," and only shares the signature.
    const QString greeting = QStringLiteral("Hello <.Salutation> <.FirstName> <.LastName>,\n\n");
    const QString signature = QStringLiteral("\n\nBest regards,\nThe list owner (<.AdminEMailAddress>)\n");
    // The <.Name> placeholders are stored as written. DefaultLanguage holds the text "TRUE",
    // because the column is text and this is the only starter language.
    return connection.insertRecord(
        QStringLiteral("Languages"),
        {{QStringLiteral("Label"), QStringLiteral("English")},
         {QStringLiteral("OptInSubject"), QStringLiteral("Please confirm your subscription to <.ListLabel>")},
         {QStringLiteral("OptInMessageBody"),
          greeting +
              QStringLiteral(
                  "we received a request to subscribe <.EMailAddress> to the mailing list "
                  "\"<.ListLabel>\".\n\nTo confirm the subscription, please follow this link:\n"
                  "<.OptInConfirmationLink>\n\nIf you did not ask for it, simply ignore this mail; "
                  "the request expires by itself.") +
              signature},
         {QStringLiteral("WelcomeSubject"), QStringLiteral("Welcome to <.ListLabel>")},
         {QStringLiteral("WelcomeMessageBody"),
          greeting +
              QStringLiteral(
                  "your subscription to the mailing list \"<.ListLabel>\" is confirmed. Welcome!\n\n"
                  "You can unsubscribe at any time with this link:\n<.RemovalLink>") +
              signature},
         {QStringLiteral("OptOutSubject"), QStringLiteral("Please confirm your removal from <.ListLabel>")},
         {QStringLiteral("OptOutMessageBody"),
          greeting +
              QStringLiteral(
                  "we received a request to remove <.EMailAddress> from the mailing list "
                  "\"<.ListLabel>\".\n\nTo confirm the removal, please follow this link:\n"
                  "<.OptOutConfirmationLink>\n\nIf you want to stay subscribed, simply ignore this "
                  "mail.") +
              signature},
         {QStringLiteral("GoodbyeSubject"), QStringLiteral("Goodbye from <.ListLabel>")},
         {QStringLiteral("GoodbyeMessageBody"),
          greeting +
              QStringLiteral(
                  "you have been removed from the mailing list \"<.ListLabel>\". We are sorry to see "
                  "you go.") +
              signature},
         {QStringLiteral("ErrorNotificationSubject"),
          QStringLiteral("Your request could not be carried out")},
         {QStringLiteral("ErrorNotificationMessageBody"),
          QStringLiteral(
              "Hello,\n\nthe mail you sent to <.SystemMailAccountAddress> could not be carried out "
              "for the following reason:\n\n<.FoundErrors>\n\nPlease check your request and try "
              "again.") +
              signature},
         {QStringLiteral("DefaultLanguage"), QStringLiteral("TRUE")},
         {QStringLiteral("AdditionDate"), now},
         {QStringLiteral("UpdateDate"), now}});
}

// Yes/no settings are stored as the strings "TRUE" and "FALSE", in the same form as
// DefaultLanguage.
bool insertNewsletter(sql::Connection &connection, const QString &now)
{
    return connection.insertRecord(QStringLiteral("Lists"),
                                   {{QStringLiteral("Label"), QStringLiteral("Newsletter")},
                                    {QStringLiteral("Description"), QStringLiteral("Our newsletter")},
                                    {QStringLiteral("InternalList"), QStringLiteral("FALSE")},
                                    {QStringLiteral("SendWelcomeMail"), QStringLiteral("TRUE")},
                                    {QStringLiteral("SendGoodbyeMail"), QStringLiteral("TRUE")},
                                    {QStringLiteral("RequireOptOut"), QStringLiteral("FALSE")},
                                    {QStringLiteral("AdditionDate"), now},
                                    {QStringLiteral("UpdateDate"), now}});
}

// The text body and the HTML body carry the same placeholders, so either form of the mail can
// offer the removal link.
bool insertWelcomeTemplate(sql::Connection &connection, const QString &now)
{
    return connection.insertRecord(
        QStringLiteral("Templates"),
        {{QStringLiteral("Label"), QStringLiteral("Welcome")},
         {QStringLiteral("Subject"), QStringLiteral("News from <.ListLabel>")},
         {QStringLiteral("MessageBodyText"),
          QStringLiteral("Hello <.FirstName> <.LastName>,\n\nhere is the latest news of <.ListLabel>.\n\n"
                         "To unsubscribe, follow this link:\n<.RemovalLink>\n")},
         {QStringLiteral("MessageBodyHTML"),
          QStringLiteral("<html><body>\n<p>Hello <.FirstName> <.LastName>,</p>\n"
                         "<p>here is the latest news of <b><.ListLabel></b>.</p>\n"
                         "<p><a href=\"<.RemovalLink>\">Unsubscribe</a></p>\n</body></html>\n")},
         {QStringLiteral("Attachments"), QStringLiteral("None")},
         {QStringLiteral("AdditionDate"), now},
         {QStringLiteral("UpdateDate"), now}});
}

} // namespace

bool ensureStatisticsRow(sql::Connection &connection)
{
    // count returns a negative number when the query fails, which is why this check comes before
    // any insert.
    const qint64 rows = connection.count(QStringLiteral("SELECT COUNT(*) FROM Statistics"));
    if (rows < 0)
        return false;
    // For example, rows = -1 returns false, rows = 0 inserts the single row, and rows = 3 returns
    // true with nothing inserted. A table that already has rows never gets another.
    return rows > 0 || insertStatistics(connection);
}

bool insertSampleRows(sql::Connection &connection, DatabaseFile file, const QString &now)
{
    // Every file has its own case and there is no default. Only a value that none of the cases
    // names reaches the final return false.
    switch (file) {
    case DatabaseFile::Scheduler:
        return insertStatistics(connection);
    case DatabaseFile::MailingLanguages:
        return insertEnglish(connection, now);
    case DatabaseFile::MailingLists:
        return insertNewsletter(connection, now);
    case DatabaseFile::MailingTemplates:
        return insertWelcomeTemplate(connection, now);
    // These two files get no starter rows, but still report success so that creating them goes on.
    case DatabaseFile::UserProfiles:
    case DatabaseFile::MailArchive:
        return true;
    }
    return false;
}

} // namespace zelt::storage
