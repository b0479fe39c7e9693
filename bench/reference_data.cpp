// The reference data set of the benchmarks on the main window and its dialogs.

#include "reference_data.h"

#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>

#include <array>
#include <cstdio>

namespace zelt::bench {

namespace {

// Passes ok through unchanged. When it is false, prints the label and the connection's last error
// message to stderr, so each caller can return the result directly.
bool check(bool ok, const char *what, const zelt::sql::Connection &connection)
{
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(connection.errorMessage()));
    return ok;
}

// Pairs an open connection with the one table the benchmarks clear and commit on it.
struct Table
{
    zelt::sql::Connection *connection;
    const char *name;
};

// The six files with the table each benchmark fills in it.
std::array<Table, 6> tables()
{
    // clearTables and commitTables walk the tables in this order and stop at the first failure, so
    // the files after a failing one are left untouched.
    return {{{&App::DBMailingLists(), "Lists"},
             {&App::DBMailingLanguages(), "Languages"},
             {&App::DBMailingTemplates(), "Templates"},
             {&App::DBUserProfiles(), "UserProfiles"},
             {&App::DBScheduler(), "Redidaza"},
             {&App::DBMailArchive(), "Archive"}}};
}

} // namespace

QString listLabel(int i)
{
    // The number is zero-padded to two digits and counts from 1: listLabel(0) gives "List01" and
    // listLabel(49) gives "List50".
    return QStringLiteral("List%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

QString profileAddress(int i)
{
    return QStringLiteral("user%1@example.org").arg(i);
}

bool clearTables()
{
    // Deletes every row of each table. Nothing is committed here; the emptied tables only persist
    // once commitTables runs after the inserts.
    for (const auto &[connection, table] : tables()) {
        if (!check(connection->execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)), table,
                   *connection))
            return false;
    }
    return true;
}

bool commitTables()
{
    for (const auto &[connection, table] : tables()) {
        if (!check(connection->commit(), table, *connection))
            return false;
    }
    return true;
}

// Each list record gets its Label first, then every column of extra copied onto it. The labels are
// returned in insertion order, so callers can pick lists by index.
QStringList addLists(int count, const zelt::sql::Record &extra)
{
    QStringList lists;
    for (int i = 0; i < count; ++i) {
        lists.append(listLabel(i));
        zelt::sql::Record record{{QStringLiteral("Label"), lists.last()}};
        for (int field = 0; field < extra.size(); ++field)
            record.set(extra.column(field), extra.value(field));
        App::DBMailingLists().insertRecord(QStringLiteral("Lists"), record);
    }
    return lists;
}

zelt::sql::Record profileRecord(int i, const QString &subscribed, const QString &language, const QString &date)
{
    return {{QStringLiteral("EMailAddress"), profileAddress(i)},
            {QStringLiteral("FirstName"), QStringLiteral("First%1").arg(i)},
            {QStringLiteral("SubscribedLists"), subscribed},
            {QStringLiteral("Language"), language},
            {QStringLiteral("ProfileStatus"), QStringLiteral("OK")},
            {QStringLiteral("Deliverability"), 80},
            {QStringLiteral("AdditionDate"), date},
            {QStringLiteral("UpdateDate"), date}};
}

void addProfilesHalfOnList01(const QStringList &lists, const std::function<QString(int)> &language)
{
    // The fixed seed gives the same List01 states and second lists on every run, because the dates
    // are fixed too.
    QRandomGenerator random(20240601);
    const QString date = QStringLiteral("2023-05-06 07:08:09");
    const char *states[] = {"OK", "OK", "OPTIN", "OPTOUT"};
    for (int i = 0; i < kProfiles; ++i) {
        QString subscribed;
        // Only even-numbered profiles get a List01 entry, in the form "label,state,date|". Its
        // state is drawn from four entries, two of them "OK", so about half of these entries are
        // active.
        if (i % 2 == 0)
            subscribed = QStringLiteral("List01,") + QLatin1String(states[random.bounded(4)]) +
                         QLatin1Char(',') + date + QLatin1Char('|');
        // The index is 1 plus bounded(size - 1), which never reaches 0, so List01 is never drawn
        // here. With 50 lists, bounded(49) yields 0..48 and the index runs 1..49.
        subscribed +=
            lists.at(1 + random.bounded(int(lists.size()) - 1)) + QStringLiteral(",OK,") + date + QLatin1Char('|');
        App::DBUserProfiles().insertRecord(QStringLiteral("UserProfiles"),
                                           profileRecord(i, subscribed, language(i), date));
    }
}

bool fillReferenceData()
{
    // The seed is fixed, but dateBack counts back from the current time, so the dates still differ
    // between runs.
    QRandomGenerator random(20110315);
    const QDateTime now = QDateTime::currentDateTime();
    // Returns a random moment up to maxDays days before now. For example, dateBack(700) goes back
    // at most 700 * 86400 = 60,480,000 seconds. Each call draws from the shared generator, so
    // reordering the calls changes every later value.
    const auto dateBack = [&](int maxDays) {
        return zelt::storage::sqlDateTime(now.addSecs(-qint64(random.bounded(maxDays * 86400))));
    };
    if (!clearTables())
        return false;

    // "Big" is inserted apart from addLists, so it is not in lists; profiles name it directly.
    App::DBMailingLists().insertRecord(QStringLiteral("Lists"), {{QStringLiteral("Label"), QStringLiteral("Big")}});
    const QStringList lists = addLists(kLists, {{QStringLiteral("Description"), QStringLiteral("A list")},
                                                {QStringLiteral("InternalList"), QStringLiteral("FALSE")}});
    const QStringList languages = {QStringLiteral("English"), QStringLiteral("German"),
                                   QStringLiteral("French")};
    // Only the first language, English, is marked as the default.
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
        // TimeCode alternates by parity: odd i gives i * 7 (i = 3 gives "21"), and even i gives
        // "(i+1).(i%12+1)" (i = 4 gives "5.5"). TargetList takes lists.at(i) for i < 20.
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

    // A 64 KiB blob, attached to every fifth archive row (i % 5 == 0); the other rows get "None".
    const QByteArray volume(64 * 1024, 'v');
    QString recipients;
    // One string of all kProfiles addresses. It goes only into rows with i % 100 == 1, which is 10
    // of the 1,000 rows.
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
        // Even profiles start with a "Big" entry. One to three random list entries follow, and the
        // same list may be drawn more than once.
        QString subscribed = i % 2 ? QString() : QStringLiteral("Big,OK,") + dateBack(400) + QLatin1Char('|');
        const int entries = 1 + random.bounded(3);
        for (int e = 0; e < entries; ++e) {
            subscribed += lists.at(random.bounded(kLists)) + QLatin1Char(',') +
                          QLatin1String(entryStates[random.bounded(5)]) + QLatin1Char(',') + dateBack(400) +
                          QLatin1Char('|');
        }
        const QString added = dateBack(800);
        profiles.insertRecord(QStringLiteral("UserProfiles"),
                              {{QStringLiteral("EMailAddress"), profileAddress(i)},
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
    // Commits all six files and returns false as soon as any commit fails.
    return commitTables();
}

} // namespace zelt::bench
