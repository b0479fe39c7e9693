// The reference data set of the benchmarks on the main window and its dialogs.

#include "reference_data.h"

#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace zelt::bench {

namespace {

bool check(bool ok, const char *what, const zelt::sql::Connection &connection)
{
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(connection.errorMessage()));
    return ok;
}

} // namespace

bool fillReferenceData()
{
    QRandomGenerator random(20110315);
    const QDateTime now = QDateTime::currentDateTime();
    const auto dateBack = [&](int maxDays) {
        return zelt::storage::sqlDateTime(now.addSecs(-qint64(random.bounded(maxDays * 86400))));
    };
    const std::pair<zelt::sql::Connection *, const char *> tables[] = {
        {&App::DBMailingLists(), "Lists"},         {&App::DBMailingLanguages(), "Languages"},
        {&App::DBMailingTemplates(), "Templates"}, {&App::DBUserProfiles(), "UserProfiles"},
        {&App::DBScheduler(), "Redidaza"},         {&App::DBMailArchive(), "Archive"},
    };
    for (const auto &[connection, table] : tables) {
        if (!check(connection->execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)), table,
                   *connection))
            return false;
    }

    QStringList lists;
    zelt::sql::Connection &listsDb = App::DBMailingLists();
    listsDb.insertRecord(QStringLiteral("Lists"), {{QStringLiteral("Label"), QStringLiteral("Big")}});
    for (int i = 0; i < kLists; ++i) {
        lists.append(QStringLiteral("List%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        listsDb.insertRecord(QStringLiteral("Lists"),
                             {{QStringLiteral("Label"), lists.last()},
                              {QStringLiteral("Description"), QStringLiteral("A list")},
                              {QStringLiteral("InternalList"), QStringLiteral("FALSE")}});
    }
    const QStringList languages = {QStringLiteral("English"), QStringLiteral("German"),
                                   QStringLiteral("French")};
    for (const QString &language : languages) {
        App::DBMailingLanguages().insertRecord(
            QStringLiteral("Languages"),
            {{QStringLiteral("Label"), language},
             {QStringLiteral("DefaultLanguage"),
              language == languages.first() ? QStringLiteral("TRUE") : QStringLiteral("FALSE")}});
    }
    for (int i = 0; i < 20; ++i) {
        App::DBMailingTemplates().insertRecord(
            QStringLiteral("Templates"), {{QStringLiteral("Label"), QStringLiteral("Template%1").arg(i)},
                                          {QStringLiteral("Subject"), QStringLiteral("Subject")},
                                          {QStringLiteral("Attachments"), QStringLiteral("None")}});
        App::DBScheduler().insertRecord(
            QStringLiteral("Redidaza"),
            {{QStringLiteral("Identifier"), QStringLiteral("s%1").arg(i)},
             {QStringLiteral("TimeCode"),
              i % 2 ? QString::number(i * 7) : QStringLiteral("%1.%2").arg(i + 1).arg(i % 12 + 1)},
             {QStringLiteral("TargetList"), lists.at(i)},
             {QStringLiteral("Language"), languages.first()},
             {QStringLiteral("Subject"), QStringLiteral("Scheduled")},
             {QStringLiteral("Attachments"), QStringLiteral("None")}});
    }

    const QByteArray volume(64 * 1024, 'v');
    QString recipients;
    for (int i = 0; i < kProfiles; ++i)
        recipients += QStringLiteral("user%1@example.org|").arg(i);
    const char *statuses[] = {"OK", "OK", "OK", "PAUSED", "ACTIVE"};
    for (int i = 0; i < kArchiveRows; ++i) {
        App::DBMailArchive().insertRecord(
            QStringLiteral("Archive"),
            {{QStringLiteral("Identifier"),
              QStringLiteral("%1 ... %2").arg(dateBack(700)).arg(i, 8, 10, QLatin1Char('0'))},
             {QStringLiteral("Subject"), QStringLiteral("Mailing number %1").arg(i)},
             {QStringLiteral("MessageBodyText"), QString(2000, QLatin1Char('t'))},
             {QStringLiteral("Attachments"),
              i % 5 == 0 ? QVariant(volume) : QVariant(QStringLiteral("None"))},
             {QStringLiteral("TargetList"), lists.at(i % kLists)},
             {QStringLiteral("Language"), languages.at(i % languages.size())},
             {QStringLiteral("MailingOrigin"), i % 3 ? QStringLiteral("USER") : QStringLiteral("SCHEDULER")},
             {QStringLiteral("RedidazAtatus"), QLatin1String(statuses[i % 5])},
             {QStringLiteral("MailsTotal"), QStringLiteral("3")},
             {QStringLiteral("MailsSent"), QStringLiteral("2")},
             {QStringLiteral("RecipientsPending"), i % 100 == 1 ? recipients : QString()},
             {QStringLiteral("AdditionDate"), dateBack(700)}});
    }

    zelt::sql::Connection &profiles = App::DBUserProfiles();
    const char *profileStatuses[] = {"OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK", "DISABLED", "BLOCKED"};
    const char *entryStates[] = {"OK", "OK", "OK", "OPTIN", "OPTOUT"};
    for (int i = 0; i < kProfiles; ++i) {
        QString subscribed = i % 2 ? QString() : QStringLiteral("Big,OK,") + dateBack(400) + QLatin1Char('|');
        const int entries = 1 + random.bounded(3);
        for (int e = 0; e < entries; ++e) {
            subscribed += lists.at(random.bounded(kLists)) + QLatin1Char(',') +
                          QLatin1String(entryStates[random.bounded(5)]) + QLatin1Char(',') + dateBack(400) +
                          QLatin1Char('|');
        }
        const QString added = dateBack(800);
        profiles.insertRecord(QStringLiteral("UserProfiles"),
                              {{QStringLiteral("EMailAddress"), QStringLiteral("user%1@example.org").arg(i)},
                               {QStringLiteral("Salutation"), QStringLiteral("Dear")},
                               {QStringLiteral("FirstName"), QStringLiteral("First%1").arg(i % 977)},
                               {QStringLiteral("LastName"), QStringLiteral("Last%1").arg(i % 1009)},
                               {QStringLiteral("SubscribedLists"), subscribed},
                               {QStringLiteral("Language"), i % 2 ? languages.at(i % 4 / 2 * 2) : languages.at(1)},
                               {QStringLiteral("ProfileStatus"), QLatin1String(profileStatuses[i % 10])},
                               {QStringLiteral("Deliverability"), 20 + random.bounded(81)},
                               {QStringLiteral("AdditionDate"), added},
                               {QStringLiteral("UpdateDate"), i % 4 ? added : dateBack(60)}});
    }
    for (const auto &[connection, table] : tables) {
        if (!check(connection->commit(), table, *connection))
            return false;
    }
    return true;
}

} // namespace zelt::bench
