#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/secret_keys.h"
#include "storage/backup.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/file_checks.h"
#include "storage/mail_address.h"
#include "storage/restore.h"
#include "storage/schema.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"

#include "another_program.h"
#include "disk_damage.h"
#include "file_rights.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using zelt::sql::Connection;
using zelt::sql::OpenMode;
using zelt::sql::RecordSet;
using zelt::storage::DatabaseFile;
using zelt::storage::databaseFilePath;

namespace {

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file and
// an empty one compare equal; tests use it to prove bytes did not change.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads log file 0 anew on every call; tests count a message before and after an action, or slice
// the text from a saved size, to see only what that action logged.
QString logText()
{
    return QString::fromUtf8(contents(MyLog::logFilePath(0)));
}

// Fractional days become seconds before the shift, e.g. 1.5 days gives -129600 seconds. The result
// goes through sqlDateTime, so it compares as text with the dates the storage code writes.
QString daysAgo(double days)
{
    return zelt::storage::sqlDateTime(QDateTime::currentDateTime().addSecs(qint64(-days * 86400)));
}

// Opens an existing file with the installation's key and fails the assertion with the engine's
// message. A fatal failure here ends only this helper, and the caller carries on.
void openFile(Connection &connection, const QString &path)
{
    ASSERT_TRUE(connection.open(path, zelt::platform::databaseKey(), OpenMode::MustExist))
        << path.toStdString() << ": " << connection.errorMessage().toStdString();
}

// A fresh base folder with the six files created and the GUI thread's connections open.
class DatabasesTest : public ::testing::Test
{
protected:
    // The configuration is reset before Create so that settings from an earlier test do not change
    // the files made here. m_home, a member, is built before SetUp runs.
    void SetUp() override
    {
        App::ConfigDetails().reset();
        ASSERT_TRUE(Databases::Create()) << logText().toStdString();
        ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    }
    // Disconnect comes before the reset, and m_home is destroyed only after TearDown returns, so
    // the connections are closed before the temporary home goes away.
    void TearDown() override
    {
        Databases::Disconnect();
        App::ConfigDetails().reset();
    }

    // Inserts through the App connections are seen by other connections and by backups only after
    // this commit, so the tests call it after each batch of rows.
    static void commit(Connection &connection)
    {
        ASSERT_TRUE(connection.commit()) << connection.errorMessage().toStdString();
    }

    // Writes one profile through the GUI thread's UserProfiles connection. AdditionDate and
    // UpdateDate both get `updated`, which the clean-up tests use as the age of the profile and as
    // the date an untouched profile keeps.
    static void addProfile(const QString &address, const QString &subscribed, const QString &status,
                           const QString &deliverability, const QString &updated)
    {
        ASSERT_TRUE(
            App::DBUserProfiles().insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address},
                                                                   {u"SubscribedLists"_s, subscribed},
                                                                   {u"ProfileStatus"_s, status},
                                                                   {u"Deliverability"_s, deliverability},
                                                                   {u"AdditionDate"_s, updated},
                                                                   {u"UpdateDate"_s, updated}}));
    }

    // Writes one Archive row whose Subject is derived from the identifier; `state` goes into
    // RedidazAtatus, which the recovery and clean-up tests filter on, and `added` is the age the
    // archive clean-up compares.
    static void addMailing(const QString &identifier, const QString &state, const QString &added)
    {
        ASSERT_TRUE(
            App::DBMailArchive().insertRecord(u"Archive"_s, {{u"Identifier"_s, identifier},
                                                             {u"Subject"_s, u"Subject "_s + identifier},
                                                             {u"Attachments"_s, u"None"_s},
                                                             {u"RedidazAtatus"_s, state},
                                                             {u"AdditionDate"_s, added}}));
    }

    // Collects the first column of every row by looking up the column's name in columns(). EXPECT
    // rather than ASSERT keeps the helper returning a list, so an engine error shows up both as a
    // message and as a failed comparison.
    static QStringList column(Connection &connection, const QString &sql, const QVariantList &params = {})
    {
        QStringList values;
        RecordSet rows = connection.select(sql, params);
        EXPECT_FALSE(connection.hasError()) << connection.errorMessage().toStdString();
        for (; !rows.eof(); rows.next())
            values.append(rows.field(rows.columns().value(0)));
        return values;
    }

    // The temporary home each test works in; tests also build paths inside it directly.
    zelt::test::TempHome m_home;
};

// ---- creation ------------------------------------------------------------------------------------

struct ExpectedTable
{
    // File that holds the table; Scheduler and MailArchive each hold two tables, so eight entries
    // describe six files.
    DatabaseFile file;
    QString table;
    QStringList columns; // "Name TYPE" in stored order
};

QStringList withType(const QStringList &names, const QString &type)
{
    QStringList out;
    for (const QString &name : names)
        out.append(name + u' ' + type);
    return out;
}

// Built once as a function-local static. The column order is checked exactly against the stored
// order, so adding a column here means adding it in the same position in the schema.
const QList<ExpectedTable> &expectedTables()
{
    static const QList<ExpectedTable> tables = {
        {DatabaseFile::UserProfiles, u"UserProfiles"_s,
         withType({u"EMailAddress"_s, u"Salutation"_s, u"FirstName"_s, u"LastName"_s, u"CustomField1"_s,
                   u"CustomField2"_s, u"CustomField3"_s, u"CustomField4"_s, u"CustomField5"_s,
                   u"CustomField6"_s, u"SubscribedLists"_s, u"Language"_s, u"ProfileStatus"_s},
                  u"VARCHAR"_s) +
             QStringList{u"Deliverability INTEGER"_s, u"AdditionDate TIMESTAMP"_s,
                         u"UpdateDate TIMESTAMP"_s}},
        {DatabaseFile::MailingLists, u"Lists"_s,
         withType({u"Label"_s, u"Description"_s, u"InternalList"_s, u"SendWelcomeMail"_s,
                   u"SendGoodbyeMail"_s, u"RequireOptOut"_s},
                  u"VARCHAR"_s) +
             QStringList{u"AdditionDate TIMESTAMP"_s, u"UpdateDate TIMESTAMP"_s}},
        {DatabaseFile::MailingLanguages, u"Languages"_s,
         withType({u"Label"_s, u"OptInSubject"_s, u"OptInMessageBody"_s, u"WelcomeSubject"_s,
                   u"WelcomeMessageBody"_s, u"OptOutSubject"_s, u"OptOutMessageBody"_s, u"GoodbyeSubject"_s,
                   u"GoodbyeMessageBody"_s, u"ErrorNotificationSubject"_s, u"ErrorNotificationMessageBody"_s,
                   u"DefaultLanguage"_s},
                  u"VARCHAR"_s) +
             QStringList{u"AdditionDate TIMESTAMP"_s, u"UpdateDate TIMESTAMP"_s}},
        {DatabaseFile::MailingTemplates,
         u"Templates"_s,
         {u"Label VARCHAR PRIMARYKEY"_s, u"Subject VARCHAR"_s, u"MessageBodyText VARCHAR"_s,
          u"MessageBodyHTML VARCHAR"_s, u"Attachments BLOB"_s, u"AdditionDate TIMESTAMP"_s,
          u"UpdateDate TIMESTAMP"_s}},
        {DatabaseFile::Scheduler, u"Redidaza"_s,
         withType({u"Identifier"_s, u"TimeCode"_s, u"Subject"_s, u"MessageBodyText"_s, u"MessageBodyHTML"_s,
                   u"TargetList"_s, u"Language"_s},
                  u"VARCHAR"_s) +
             QStringList{u"Attachments BLOB"_s, u"AdditionDate TIMESTAMP"_s, u"UpdateDate TIMESTAMP"_s}},
        {DatabaseFile::Scheduler,
         u"Statistics"_s,
         {u"LastRemoteManagementExecutionDate TIMESTAMP"_s,
          u"LastScheduledRedidazaExecutionDate TIMESTAMP"_s}},
        {DatabaseFile::MailArchive, u"Archive"_s,
         withType({u"Identifier"_s, u"Subject"_s, u"MessageBodyText"_s, u"MessageBodyHTML"_s}, u"VARCHAR"_s) +
             QStringList{u"Attachments BLOB"_s} +
             withType({u"TargetList"_s, u"Language"_s, u"MailsTotal"_s, u"MailsSent"_s, u"MailingOrigin"_s,
                       u"RedidazAtatus"_s, u"RecipientsPending"_s, u"RecipientsSuccess"_s,
                       u"RecipientsFailed"_s},
                      u"VARCHAR"_s) +
             QStringList{u"AdditionDate TIMESTAMP"_s}},
        {DatabaseFile::MailArchive,
         u"CommandMails"_s,
         {u"Identifier VARCHAR PRIMARYKEY"_s, u"RawMessage VARCHAR"_s, u"AdditionDate TIMESTAMP"_s}},
    };
    return tables;
}

// The GUI connections are closed first, so every file is examined as it lies on disk and reopened
// with fresh connections.
TEST_F(DatabasesTest, createMakesSixEncryptedFilesWithTheTablesColumnsAndIndexes)
{
    Databases::Disconnect();
    for (DatabaseFile file : zelt::storage::allDatabaseFiles()) {
        const QString path = databaseFilePath(file);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        // An unencrypted SQLite file begins with this header text, so a file that starts with it
        // was written in the clear.
        EXPECT_FALSE(contents(path).startsWith("SQLite format 3")) << "the file must be encrypted";
        Connection wrongKey;
        // A wrong key must make the open itself fail; this is checked for each of the six files.
        EXPECT_FALSE(wrongKey.open(path, "not the key", OpenMode::MustExist));
    }

    for (const ExpectedTable &expected : expectedTables()) {
        SCOPED_TRACE(expected.table.toStdString());
        Connection connection;
        openFile(connection, databaseFilePath(expected.file));
        QStringList columns;
        RecordSet info = connection.select(u"PRAGMA table_info("_s + expected.table + u')');
        for (; !info.eof(); info.next())
            columns.append(info.field(u"name"_s) + u' ' + info.field(u"type"_s));
        EXPECT_EQ(columns, expected.columns);
        // Checked for each table entry, so the two files holding two tables are checked twice.
        EXPECT_EQ(zelt::storage::recordedSchemaVersion(connection), zelt::storage::kSchemaVersion);
        // The declared key type is a type name only: no table enforces a key.
        EXPECT_EQ(
            connection.count(u"SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = ? AND type = 'index' "
                             u"AND name LIKE 'sqlite_autoindex%'"_s,
                             {expected.table}),
            0);
    }

    // The two statements given word for word, as SQLite stored them.
    Connection templates;
    // Templates and CommandMails are the tables declared with a key type name; their stored
    // statements are compared word for word, spacing included.
    openFile(templates, databaseFilePath(DatabaseFile::MailingTemplates));
    EXPECT_EQ(
        column(templates, u"SELECT sql FROM sqlite_master WHERE name = 'Templates'"_s),
        QStringList{u"CREATE TABLE Templates (Label VARCHAR PRIMARYKEY, Subject VARCHAR, MessageBodyText "
                    u"VARCHAR, MessageBodyHTML VARCHAR, Attachments BLOB, AdditionDate TIMESTAMP, UpdateDate "
                    u"TIMESTAMP)"_s});
    Connection archive;
    openFile(archive, databaseFilePath(DatabaseFile::MailArchive));
    EXPECT_EQ(column(archive, u"SELECT sql FROM sqlite_master WHERE name = 'CommandMails'"_s),
              QStringList{u"CREATE TABLE CommandMails (Identifier VARCHAR PRIMARYKEY, RawMessage VARCHAR, "
                          u"AdditionDate TIMESTAMP)"_s});

    // The columns that must each have exactly one plain index; Redidaza appears twice because both
    // its Identifier and TargetList columns are indexed.
    const struct
    {
        DatabaseFile file;
        QString table;
        QString column;
    } indexed[] = {
        {DatabaseFile::UserProfiles, u"UserProfiles"_s, u"EMailAddress"_s},
        {DatabaseFile::MailingLists, u"Lists"_s, u"Label"_s},
        {DatabaseFile::MailingLanguages, u"Languages"_s, u"Label"_s},
        {DatabaseFile::MailingTemplates, u"Templates"_s, u"Label"_s},
        {DatabaseFile::Scheduler, u"Redidaza"_s, u"Identifier"_s},
        {DatabaseFile::Scheduler, u"Redidaza"_s, u"TargetList"_s},
        {DatabaseFile::MailArchive, u"Archive"_s, u"Identifier"_s},
        {DatabaseFile::MailArchive, u"CommandMails"_s, u"Identifier"_s},
    };
    // Each table's index list is read afresh for every expected column, so a table with two
    // indexed columns is scanned twice.
    for (const auto &index : indexed) {
        SCOPED_TRACE((index.table + u'.' + index.column).toStdString());
        Connection connection;
        openFile(connection, databaseFilePath(index.file));
        QStringList plainIndexes;
        RecordSet list = connection.select(u"PRAGMA index_list("_s + index.table + u')');
        for (; !list.eof(); list.next()) {
            // Unique indexes are skipped; only indexes that enforce nothing count as plain ones
            // here.
            if (list.integer(u"unique"_s) != 0)
                continue;
            // A plain index: one key column in the stored order (a letter-case-free one has NOCASE).
            RecordSet info = connection.select(u"PRAGMA index_xinfo("_s + list.field(u"name"_s) + u')');
            QStringList keys;
            bool binary = true;
            for (; !info.eof(); info.next()) {
                // Auxiliary entries are not key columns, so they are left out of both the column
                // list and the collation check.
                if (info.integer(u"key"_s) == 0)
                    continue;
                keys.append(info.field(u"name"_s));
                binary = binary && info.field(u"coll"_s) == u"BINARY"_s;
            }
            // Only a one-column index whose key uses BINARY collation counts; a NOCASE index on
            // the same column, such as the address one, is not added.
            if (keys.size() == 1 && binary)
                plainIndexes.append(keys.first());
        }
        // Requiring a count of exactly one fails both when the plain index is missing and when two
        // plain indexes cover the same column.
        EXPECT_EQ(plainIndexes.count(index.column), 1) << plainIndexes.join(u' ').toStdString();
    }
}

TEST_F(DatabasesTest, createInsertsTheStarterRowsOnly)
{
    // The Statistics row holds the same fixed timestamp in both columns; the two are joined with a
    // slash so one string compares both.
    const QString never = u"1977-09-01 12:30:24"_s;
    EXPECT_EQ(column(App::DBScheduler(), u"SELECT LastRemoteManagementExecutionDate || '/' || "
                                         u"LastScheduledRedidazaExecutionDate FROM Statistics"_s),
              QStringList{never + u'/' + never});

    RecordSet english = App::DBMailingLanguages().select(u"SELECT * FROM Languages"_s);
    ASSERT_EQ(english.rowCount(), 1);
    EXPECT_EQ(english.field(u"Label"_s), u"English"_s);
    EXPECT_EQ(english.field(u"DefaultLanguage"_s), u"TRUE"_s);
    EXPECT_TRUE(english.field(u"OptInMessageBody"_s).contains(u"<.OptInConfirmationLink>"_s));
    EXPECT_TRUE(english.field(u"OptOutMessageBody"_s).contains(u"<.OptOutConfirmationLink>"_s));
    EXPECT_TRUE(english.field(u"ErrorNotificationMessageBody"_s).contains(u"<.FoundErrors>"_s));
    // The remaining text fields only need to be non-empty; their exact wording is not fixed by
    // this test.
    for (const QString &text :
         {u"OptInSubject"_s, u"WelcomeSubject"_s, u"WelcomeMessageBody"_s, u"OptOutSubject"_s,
          u"GoodbyeSubject"_s, u"GoodbyeMessageBody"_s, u"ErrorNotificationSubject"_s})
        EXPECT_FALSE(english.field(text).isEmpty()) << text.toStdString();
    // AdditionDate must parse as a stored date-time, which shows the starter row was stamped in
    // the storage layer's format.
    EXPECT_TRUE(zelt::storage::parseSqlDateTime(english.field(u"AdditionDate"_s)).has_value());

    // Joining the label and the four flags into one string checks that Lists holds exactly one row
    // and that the flags are stored as TRUE and FALSE text.
    EXPECT_EQ(column(App::DBMailingLists(),
                     u"SELECT Label || ' ' || InternalList || ' ' || SendWelcomeMail || ' ' "
                     u"|| SendGoodbyeMail || ' ' || RequireOptOut FROM Lists"_s),
              QStringList{u"Newsletter FALSE TRUE TRUE FALSE"_s});

    RecordSet welcome = App::DBMailingTemplates().select(u"SELECT * FROM Templates"_s);
    ASSERT_EQ(welcome.rowCount(), 1);
    EXPECT_EQ(welcome.field(u"Label"_s), u"Welcome"_s);
    EXPECT_EQ(welcome.field(u"Attachments"_s), u"None"_s);
    EXPECT_TRUE(welcome.field(u"MessageBodyHTML"_s).contains(u"<.FirstName>"_s));
    EXPECT_FALSE(welcome.field(u"Subject"_s).isEmpty());
    EXPECT_FALSE(welcome.field(u"MessageBodyText"_s).isEmpty());

    // The tables without starter rows must be empty after creation.
    EXPECT_EQ(App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles"_s), 0);
    EXPECT_EQ(App::DBScheduler().count(u"SELECT COUNT(*) FROM Redidaza"_s), 0);
    EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive"_s), 0);
    EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM CommandMails"_s), 0);
}

TEST_F(DatabasesTest, createKeepsExistingFilesAndRecreatesOnlyMissingOnes)
{
    // The profile is committed so it is on disk when the files are closed; it shows later that
    // Create kept the file.
    addProfile(u"kept@example.org"_s, u""_s, u"OK"_s, u"100"_s, daysAgo(0));
    commit(App::DBUserProfiles());
    Databases::Disconnect();
    // Only MailingLists is deleted, so Create must make that one file again and leave the other
    // five as they are.
    ASSERT_TRUE(QFile::remove(databaseFilePath(DatabaseFile::MailingLists)));

    ASSERT_TRUE(Databases::Create());
    ASSERT_TRUE(Databases::Connect());
    EXPECT_EQ(column(App::DBUserProfiles(), u"SELECT EMailAddress FROM UserProfiles"_s),
              QStringList{u"kept@example.org"_s});
    // Still exactly one Languages row: Create did not insert its starter rows a second time into a
    // file it kept.
    EXPECT_EQ(App::DBMailingLanguages().count(u"SELECT COUNT(*) FROM Languages"_s), 1);
    // The file made again gets its own starter row.
    EXPECT_EQ(column(App::DBMailingLists(), u"SELECT Label FROM Lists"_s), QStringList{u"Newsletter"_s});
}

TEST_F(DatabasesTest, createNeverTouchesAFileItCannotOpen)
{
    Databases::Disconnect();
    const QString path = databaseFilePath(DatabaseFile::MailArchive);
    const QString missing = databaseFilePath(DatabaseFile::Scheduler);

    // Two ways of making the archive file unreadable; they run one after the other on the same
    // path, and the second replaces what the first wrote.
    const struct
    {
        const char *name;
        std::function<void()> spoil;
    } cases[] = {
        {"damaged bytes",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // 8192 bytes of one letter replace the database, so the engine cannot read any page
             // of it.
             file.write(QByteArray(8192, 'x'));
         }},
        {"encrypted with another key",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             Connection other;
             // A valid database encrypted with a different key: it is whole, but the program's key
             // does not open it.
             ASSERT_TRUE(other.open(path, "another key", OpenMode::CreateIfMissing));
             ASSERT_TRUE(other.execute(u"CREATE TABLE Archive (Identifier VARCHAR)"_s));
             ASSERT_TRUE(other.commit());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        // Scheduler is removed each round so the test can see that Create makes no missing file
        // while another file is unreadable.
        QFile::remove(missing);
        const QByteArray before = contents(path);
        const QString complaint = u"| Error | Databases.Create: MailArchive.db cannot be opened"_s;
        // The complaint is counted before Create so that exactly one new occurrence can be
        // required.
        const qsizetype complaints = logText().count(complaint);

        // Create must fail, leave the archive's bytes unchanged, create nothing and log the
        // complaint once.
        EXPECT_FALSE(Databases::Create());
        EXPECT_EQ(contents(path), before);
        EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing is created while a file is unreadable";
        EXPECT_EQ(logText().count(complaint), complaints + 1) << logText().toStdString();
        // Connect fails too, with the archive unreadable and Scheduler still missing.
        EXPECT_FALSE(Databases::Connect());
    }
}

// An entry that is no file where the database engine keeps a side file of a database (a folder named like its
// journal or its log) is named as the cause, with what to do, whether the database file is there or was
// moved away; the start changes nothing.
TEST_F(DatabasesTest, anEntryThatIsNoFileInPlaceOfASideFileIsNamedAsTheCause)
{
    Databases::Disconnect();
    const QString live = databaseFilePath(DatabaseFile::MailingLists);
    const QString away = m_home.filePath(u"MailingLists.db"_s);
    // The bytes of the file before any round, to prove that the refused start wrote nothing into
    // it.
    const QByteArray whole = contents(live);
    const struct
    {
        const char *ending;
        bool fileThere;
    } cases[] = {{"-journal", true}, {"-journal", false}, {"-wal", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ending) + (c.fileThere ? ", the file there" : ", the file moved away"));
        // A directory is made at the side file's name: the database path plus the ending.
        const QString entry = live + QLatin1String(c.ending);
        ASSERT_TRUE(QDir().mkpath(entry));
        if (!c.fileThere) {
            // The database file is moved into the home folder, outside the database folder, for
            // the case where it is absent.
            ASSERT_TRUE(QFile::rename(live, away));
        }

        // Create must refuse the start and log the full notice, naming the entry, the folder and
        // what to do.
        EXPECT_FALSE(Databases::Create());
        EXPECT_TRUE(logText().contains(
            u"MailingLists.db"_s + QLatin1String(c.ending) + u" in the folder "_s +
            zelt::storage::databaseFolder() +
            u" is no file (a folder or another kind of entry stands where the database engine keeps a side "
            u"file of MailingLists.db), so the engine can neither open nor make that database. Move it "
            u"out of that folder, then start the program again. MailingLists.db and the entries beside it "
            u"were left as they are; no database was made."_s))
            << logText().toStdString();
        // The directory is left in place, and the database file stays wherever it was before the
        // start.
        EXPECT_TRUE(QFileInfo(entry).isDir());
        EXPECT_EQ(QFileInfo::exists(live), c.fileThere);
        if (c.fileThere) {
            EXPECT_EQ(contents(live), whole);
        }

        // Done as the notice says, the start goes on.
        ASSERT_TRUE(QDir(entry).removeRecursively());
        if (!c.fileThere) {
            ASSERT_TRUE(QFile::rename(away, live));
        }
        EXPECT_TRUE(Databases::Create()) << logText().toStdString();
    }
}

TEST_F(DatabasesTest, createBringsAnOlderFileUpToTheLayoutKeepingItsRows)
{
    Databases::Disconnect();
    const QString path = databaseFilePath(DatabaseFile::Scheduler);
    // The Scheduler file made in SetUp is removed so that an older layout can be written under the
    // same name.
    ASSERT_TRUE(QFile::remove(path));
    {
        // A file of an earlier layout: fewer columns, no Statistics table, no version.
        Connection old;
        // Made with the real key but without Statistics or a recorded version, so Create must
        // treat it as a file to bring up to date, not as an unreadable one.
        ASSERT_TRUE(old.open(path, zelt::platform::databaseKey(), OpenMode::CreateIfMissing));
        ASSERT_TRUE(old.execute(u"CREATE TABLE Redidaza (Identifier VARCHAR, TimeCode VARCHAR)"_s));
        ASSERT_TRUE(old.execute(u"INSERT INTO Redidaza VALUES (?, ?)"_s, {u"id-1"_s, u"24.12"_s}));
        ASSERT_TRUE(old.commit());
    }

    // Create upgrades the file in place and does not replace it.
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    Connection upgraded;
    openFile(upgraded, path);
    EXPECT_EQ(zelt::storage::recordedSchemaVersion(upgraded), zelt::storage::kSchemaVersion);
    RecordSet rows = upgraded.select(u"SELECT * FROM Redidaza"_s);
    ASSERT_EQ(rows.rowCount(), 1);
    // Ten columns is the full Redidaza layout: seven VARCHAR columns plus Attachments,
    // AdditionDate and UpdateDate.
    EXPECT_EQ(rows.columns().size(), 10);
    EXPECT_EQ(rows.field(u"TimeCode"_s), u"24.12"_s);
    // Columns added to an existing table are NULL for rows that were already there, while the old
    // values, such as TimeCode, are kept.
    EXPECT_TRUE(rows.isNull(u"Attachments"_s));
    // Statistics is created with its single starter row.
    EXPECT_EQ(upgraded.count(u"SELECT COUNT(*) FROM Statistics"_s), 1);
    // The two indexes are the plain ones on Identifier and TargetList checked in the creation
    // test.
    EXPECT_EQ(upgraded.count(
                  u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Redidaza'"_s),
              2);

    // A second start finds nothing to do and adds no second Statistics row.
    upgraded.close();
    // A second start on an up-to-date file must not add another Statistics row.
    ASSERT_TRUE(Databases::Create());
    openFile(upgraded, path);
    EXPECT_EQ(upgraded.count(u"SELECT COUNT(*) FROM Statistics"_s), 1);
}

// A language's profiles and the profile of an address are found letter case aside through an index, not by
// reading every profile; the plain language index of an earlier layout goes when a file is brought up to
// date, the plain address index by which the pages find their records stays.
TEST_F(DatabasesTest, profilesOfALanguageAreFoundThroughAnIndexLetterCaseAside)
{
    Databases::Disconnect();
    const QString path = databaseFilePath(DatabaseFile::UserProfiles);
    {
        Connection earlier;
        openFile(earlier, path);
        // A plain index on Language is added, as an earlier layout had it.
        ASSERT_TRUE(earlier.execute(u"CREATE INDEX UserProfiles_Language ON UserProfiles (Language)"_s));
        // user_version is set to 7 so that the file reads as one of an earlier layout, which makes
        // Create bring it up to date.
        ASSERT_TRUE(earlier.execute(u"PRAGMA user_version = 7"_s));
        ASSERT_TRUE(earlier.commit());
    }
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();

    Connection profiles;
    openFile(profiles, path);
    // Exactly three indexes remain, listed by name: the plain address index stays, the two NOCASE
    // ones exist, and the plain Language index is gone.
    EXPECT_EQ(column(profiles, u"SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'UserProfiles' "
                               u"ORDER BY name"_s),
              (QStringList{u"UserProfiles_EMailAddress"_s, u"UserProfiles_EMailAddress_NoCase"_s,
                           u"UserProfiles_Language_NoCase"_s}));
    // Each statement is paired with the index suffix its query plan must name; they include the
    // clean-up's update, the paged scan by rowid and the address lookups built from
    // kProfileByAddress.
    const std::pair<QString, QString> lookups[] = {
        {u"SELECT COUNT(*) FROM UserProfiles WHERE Language = ? COLLATE NOCASE"_s, u"Language_NoCase"_s},
        {u"UPDATE UserProfiles SET Language = ? WHERE Language = ? COLLATE NOCASE"_s, u"Language_NoCase"_s},
        {u"SELECT rowid FROM UserProfiles WHERE rowid > ? AND Language = ? COLLATE NOCASE AND ProfileStatus = ? "
         u"ORDER BY rowid LIMIT 500"_s,
         u"Language_NoCase"_s},
        {u"SELECT SubscribedLists FROM UserProfiles WHERE "_s + zelt::storage::kProfileByAddress,
         u"EMailAddress_NoCase"_s},
        // The command-mail intake's rewrite reads the whole profile by address.
        {u"SELECT rowid, * FROM UserProfiles WHERE "_s + zelt::storage::kProfileByAddress + u" LIMIT 1"_s,
         u"EMailAddress_NoCase"_s},
        {u"SELECT rowid FROM UserProfiles WHERE EMailAddress = ? LIMIT 2"_s, u"EMailAddress"_s},
    };
    for (const auto &[lookup, index] : lookups) {
        SCOPED_TRACE(lookup.toStdString());
        // One null value is bound per question mark in the statement, e.g. three for the paged
        // scan, because the plan can be read without real values.
        RecordSet steps = profiles.select(u"EXPLAIN QUERY PLAN "_s + lookup, QVariantList(lookup.count(u'?')));
        ASSERT_FALSE(profiles.hasError()) << profiles.errorMessage().toStdString();
        QString plan;
        for (; !steps.eof(); steps.next())
            plan += steps.field(u"detail"_s) + u'\n';
        // The trailing space keeps "UserProfiles_EMailAddress " from matching a plan line that
        // names "UserProfiles_EMailAddress_NoCase", so each lookup must use its own index.
        EXPECT_TRUE(plan.contains(u"INDEX UserProfiles_"_s + index + u' ')) << plan.toStdString();
    }
}

TEST_F(DatabasesTest, connectFailsAndLogsWhenAFileIsGone)
{
    Databases::Disconnect();
    // With MailingTemplates gone, Connect must fail and log which file could not be opened.
    ASSERT_TRUE(QFile::remove(databaseFilePath(DatabaseFile::MailingTemplates)));
    EXPECT_FALSE(Databases::Connect());
    EXPECT_TRUE(logText().contains(u"| Error | Databases.Connect: MailingTemplates.db cannot be opened"_s))
        << logText().toStdString();
    // After the failure, the first connection of the set is closed too, so no part of the set
    // stays open.
    EXPECT_FALSE(App::DBUserProfiles().isOpen()) << "a failed connect leaves no half-open set";
}

// ---- engine threads ------------------------------------------------------------------------------

TEST_F(DatabasesTest, anEngineThreadWorksOnItsOwnSet)
{
    // The row starts as ACTIVE and is committed so the engine thread's own connection can see it.
    addMailing(u"m1"_s, u"ACTIVE"_s, daysAgo(0));
    commit(App::DBMailArchive());

    // The flags are written on the engine thread and read only after join, which makes the
    // thread's writes visible here.
    bool opened = false;
    bool cleared = false;
    std::thread engine([&] {
        // A DatabaseSet made and opened on the thread gives it connections separate from the GUI
        // thread's App ones.
        zelt::storage::DatabaseSet own;
        opened = own.open();
        if (opened)
            cleared = Databases::MailArchiveStateClearance(own.mailArchive());
    });
    engine.join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(cleared);
    // The GUI connection reads PAUSED, so the clearance on the other connection was committed.
    EXPECT_EQ(column(App::DBMailArchive(), u"SELECT RedidazAtatus FROM Archive"_s), QStringList{u"PAUSED"_s});
}

// ---- recovery and clean-ups ----------------------------------------------------------------------

TEST_F(DatabasesTest, startUpPausesMailingsACrashLeftActive)
{
    // Two ACTIVE rows, one PAUSED and one OK; only the ACTIVE ones may change, and each gets a log
    // line.
    addMailing(u"active-1"_s, u"ACTIVE"_s, daysAgo(1));
    addMailing(u"paused-1"_s, u"PAUSED"_s, daysAgo(1));
    addMailing(u"done-1"_s, u"OK"_s, daysAgo(1));
    addMailing(u"active-2"_s, u"ACTIVE"_s, daysAgo(0));
    commit(App::DBMailArchive());
    // The crash: the process ends with the rows still marked as being sent.
    Databases::Disconnect();
    // Reconnecting stands for the start after the crash; the rows are still ACTIVE on disk.
    ASSERT_TRUE(Databases::Connect());

    ASSERT_TRUE(Databases::RecoverInterruptedMailings());
    EXPECT_EQ(
        column(App::DBMailArchive(), u"SELECT Identifier || '=' || RedidazAtatus FROM Archive ORDER BY "
                                     u"Identifier"_s),
        (QStringList{u"active-1=PAUSED"_s, u"active-2=PAUSED"_s, u"done-1=OK"_s, u"paused-1=PAUSED"_s}));
    const QString log = logText();
    // Each paused mailing is named in its own log line, and a mailing that was already paused is
    // not mentioned.
    EXPECT_TRUE(log.contains(u"Databases.RecoverInterruptedMailings: the mailing active-1 "_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"Databases.RecoverInterruptedMailings: the mailing active-2 "_s));
    EXPECT_FALSE(log.contains(u"the mailing paused-1"_s));

    // Seen from another connection, so the change is committed.
    Connection other;
    // A fresh connection to the file sees no ACTIVE row left.
    openFile(other, databaseFilePath(DatabaseFile::MailArchive));
    EXPECT_EQ(other.count(u"SELECT COUNT(*) FROM Archive WHERE RedidazAtatus = 'ACTIVE'"_s), 0);
}

TEST_F(DatabasesTest, archiveStateClearanceLogsAndRollsBackOnAnEngineError)
{
    // Another connection holds the write lock; the clearance must give up without waiting long.
    Connection blocker;
    openFile(blocker, databaseFilePath(DatabaseFile::MailArchive));
    // Beginning a transaction on the second connection leaves the GUI connection unable to get the
    // write lock.
    ASSERT_TRUE(blocker.begin());
    // With a busy timeout of zero, the clearance's write fails at once with the engine's busy
    // error instead of waiting.
    App::DBMailArchive().setBusyTimeout(0);

    // The clearance with no argument works on the GUI thread's archive connection.
    EXPECT_FALSE(Databases::MailArchiveStateClearance());
    EXPECT_TRUE(
        logText().contains(u"| Error | Databases.MailArchiveStateClearance: DB engine error... 5: "_s))
        << logText().toStdString();
    // The clearance must not leave its transaction open after the error.
    EXPECT_FALSE(App::DBMailArchive().inTransaction());
    // The blocker is released and the default timeout restored, so TearDown's Disconnect and later
    // tests are not affected.
    blocker.rollback();
    App::DBMailArchive().setBusyTimeout(Connection::kDefaultBusyTimeoutMs);
}

// One value of the authentication-period setting and the number of days it stands for.
struct PeriodCase
{
    int setting;
    int days;
};

TEST_F(DatabasesTest, profileCleanupExpiresPendingEntriesAfterTheValidityPeriod)
{
    // Settings 0 to 3 stand for 3, 7, 14 and 30 days, and each setting runs against the same set
    // of rows.
    for (const PeriodCase period :
         {PeriodCase{0, 3}, PeriodCase{1, 7}, PeriodCase{2, 14}, PeriodCase{3, 30}}) {
        SCOPED_TRACE(period.setting);
        App::ConfigDetails().set(u"RemoteListActionAuthenticationPeriod"_s, period.setting);
        // Half a day inside and half a day past the period, e.g. for 7 days, 6.5 and 7.5 days ago.
        const QString young = daysAgo(period.days - 0.5);
        const QString old = daysAgo(period.days + 0.5);
        // Forty days is older than every period, so an unchanged UpdateDate shows that the
        // clean-up left a profile untouched.
        const QString profileDate = daysAgo(40);
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        const struct
        {
            QString address;
            QString before;
            QString after; // "*" stands for the date of the clean-up
        } rows[] = {
            {u"optin-old@x.org"_s, u"News,OPTIN,"_s + old + u"|Sport,OK,"_s + old + u"|"_s,
             u"Sport,OK,"_s + old + u"|"_s},
            {u"optout-old@x.org"_s, u"Newsletter,OK,"_s + old + u"|News,OPTOUT,"_s + old + u"|"_s,
             u"Newsletter,OK,"_s + old + u"|News,OK,*|"_s},
            {u"young@x.org"_s, u"News,OPTIN,"_s + young + u"|News2,OPTOUT,"_s + young + u"|"_s,
             u"News,OPTIN,"_s + young + u"|News2,OPTOUT,"_s + young + u"|"_s},
            {u"malformed@x.org"_s, u"junk,OPTIN,soon|News,OPTIN,"_s + old + u"|"_s, u"junk,OPTIN,soon|"_s},
            {u"only-optin@x.org"_s, u"News,optin,"_s + old + u"|"_s, u""_s},
        };
        for (const auto &row : rows)
            addProfile(row.address, row.before, u"OK"_s, u"100"_s, profileDate);
        commit(App::DBUserProfiles());

        // The clean-up's date must fall between these two readings; the text comparison works
        // because the stored format sorts like the time it shows.
        const QString started = zelt::storage::sqlDateTimeNow();
        ASSERT_TRUE(Databases::UserProfilesCleanup()) << logText().toStdString();
        const QString finished = zelt::storage::sqlDateTimeNow();

        for (const auto &row : rows) {
            SCOPED_TRACE(row.address.toStdString());
            RecordSet stored = App::DBUserProfiles().select(
                u"SELECT SubscribedLists, UpdateDate FROM UserProfiles WHERE EMailAddress = ?"_s,
                {row.address});
            // Even the profile left with no subscriptions is still there, because only the
            // deletion rules remove profiles.
            ASSERT_EQ(stored.rowCount(), 1) << "only the deletion rules remove profiles";
            const QString updated = stored.field(u"UpdateDate"_s);
            // A row whose expected text equals its starting text must be byte-for-byte unchanged,
            // date included.
            if (row.after == row.before) {
                EXPECT_EQ(stored.field(u"SubscribedLists"_s), row.before);
                EXPECT_EQ(updated, profileDate) << "an untouched profile keeps its date";
                continue;
            }
            EXPECT_TRUE(updated >= started && updated <= finished) << updated.toStdString();
            // The asterisk is replaced with the stored UpdateDate, so "News,OK,*|" must read
            // "News,OK," followed by the clean-up date and "|".
            EXPECT_EQ(stored.field(u"SubscribedLists"_s), QString(row.after).replace(u"*"_s, updated));
        }
    }
    // The success line is logged once for each clean-up; the check only needs it to be there.
    EXPECT_TRUE(logText().contains(u"| Info | User profile database successfully cleaned up (part of remote "
                                   u"management).\n"_s));
}

TEST_F(DatabasesTest, profileCleanupDeletesOnlyWhatTheSettingsAsk)
{
    const struct
    {
        QString address;
        QString subscribed;
        QString status;
        QString deliverability;
        QString updated;
        bool goesWithoutSubscriptions; // KeepUsersWithoutSubscriptions false
        bool goesAsUnreliable;         // DeleteUnreliableUsers true
    } profiles[] = {
        {u"empty-old@x.org"_s, u""_s, u"OK"_s, u"100"_s, daysAgo(2), true, false},
        {u"empty-new@x.org"_s, u""_s, u"OK"_s, u"100"_s, daysAgo(0.5), false, false},
        {u"empty-blocked@x.org"_s, u""_s, u"BLOCKED"_s, u"100"_s, daysAgo(2), false, false},
        {u"score-9@x.org"_s, u"News,OK,2024-01-01 00:00:00|"_s, u"OK"_s, u"9"_s, daysAgo(2), false, true},
        {u"score-2@x.org"_s, u"News,OK,2024-01-01 00:00:00|"_s, u"OK"_s, u"2"_s, daysAgo(2), false, true},
        {u"score-10@x.org"_s, u"News,OK,2024-01-01 00:00:00|"_s, u"OK"_s, u"10"_s, daysAgo(2), false, false},
        {u"score-100@x.org"_s, u"News,OK,2024-01-01 00:00:00|"_s, u"OK"_s, u"100"_s, daysAgo(2), false,
         false},
        {u"disabled@x.org"_s, u"News,OK,2024-01-01 00:00:00|"_s, u"DISABLED"_s, u"-1"_s, daysAgo(2), false,
         false},
        {u"no-score@x.org"_s, u"News,OK,2024-01-01 00:00:00|"_s, u"OK"_s, u""_s, daysAgo(2), false, false},
        {u"malformed-only@x.org"_s, u"junk|"_s, u"OK"_s, u"100"_s, daysAgo(2), false, false},
    };
    const struct
    {
        bool keepWithout;
        bool deleteUnreliable;
    } settings[] = {{true, false}, {false, false}, {true, true}, {false, true}};

    for (const auto &setting : settings) {
        SCOPED_TRACE(testing::Message()
                     << "keep " << setting.keepWithout << " unreliable " << setting.deleteUnreliable);
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        for (const auto &p : profiles)
            addProfile(p.address, p.subscribed, p.status, p.deliverability, p.updated);
        commit(App::DBUserProfiles());
        // One setting is stored as a bool and the other as text, so the clean-up must read both
        // forms.
        App::ConfigDetails().set(u"KeepUsersWithoutSubscriptions"_s, setting.keepWithout);
        // Stored settings come back as text.
        App::ConfigDetails().set(u"DeleteUnreliableUsers"_s,
                                 setting.deleteUnreliable ? u"True"_s : u"False"_s);

        ASSERT_TRUE(Databases::UserProfilesCleanup());
        QStringList expected;
        for (const auto &p : profiles) {
            // A profile goes if either setting claims it; e.g. with keepWithout false and
            // deleteUnreliable true, empty-old, score-9 and score-2 go.
            const bool goes = (!setting.keepWithout && p.goesWithoutSubscriptions) ||
                              (setting.deleteUnreliable && p.goesAsUnreliable);
            if (!goes)
                expected.append(p.address);
        }
        // The expected addresses are sorted to match ORDER BY; with these plain ASCII addresses,
        // Qt's sort and SQLite's BINARY order agree.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(
            column(App::DBUserProfiles(), u"SELECT EMailAddress FROM UserProfiles ORDER BY EMailAddress"_s),
            expected);
    }
}

TEST_F(DatabasesTest, archiveCleanupRemovesOnlyFinishedMailingsPastTheAgeLimit)
{
    const struct
    {
        int setting;
        int days; // 0: never cleaned
    } limits[] = {{0, 0}, {1, 30}, {2, 90}, {3, 180}, {4, 365}};
    for (const auto &limit : limits) {
        SCOPED_TRACE(limit.setting);
        App::ConfigDetails().set(u"MailArchiveCleanup"_s, QString::number(limit.setting));
        ASSERT_TRUE(App::DBMailArchive().execute(u"DELETE FROM Archive"_s));
        // With cleaning off, the rows are dated around 400 days, older than the largest limit, so
        // even very old finished mailings must stay.
        const int age = limit.days == 0 ? 400 : limit.days;
        addMailing(u"ok-young"_s, u"OK"_s, daysAgo(age - 0.5));
        // Only this finished (OK) row past the limit may go; PAUSED and ACTIVE rows of the same
        // age stay.
        addMailing(u"ok-old"_s, u"OK"_s, daysAgo(age + 0.5));
        addMailing(u"paused-old"_s, u"PAUSED"_s, daysAgo(age + 0.5));
        addMailing(u"active-old"_s, u"ACTIVE"_s, daysAgo(age + 0.5));
        commit(App::DBMailArchive());

        ASSERT_TRUE(Databases::MailArchiveCleanup());
        // The surviving identifiers are in alphabetical order, as the query returns them.
        QStringList expected = {u"active-old"_s, u"ok-young"_s, u"paused-old"_s};
        if (limit.days == 0)
            expected.insert(1, u"ok-old"_s);
        EXPECT_EQ(column(App::DBMailArchive(), u"SELECT Identifier FROM Archive ORDER BY Identifier"_s),
                  expected);
    }
}

// ---- backups -------------------------------------------------------------------------------------

struct DueCase
{
    // Interval codes are 0 for off, 1 to 4 for 1, 7, 14 and 30 days; any other code is never due.
    const char *name;
    qint64 interval;
    QString last;
    bool due;
};

TEST(BackupScheduleTest, aBackupIsDueOnceTheIntervalHasPassed)
{
    // A fixed "now" at noon, so every case is exact to the second.
    const QDateTime now(QDate(2024, 6, 30), QTime(12, 0, 0));
    // An empty or unreadable last date makes a backup due. The interval boundary counts as due:
    // one second short of a day is not due, exactly a day is.
    const DueCase cases[] = {
        {"backups off", 0, {}, false},
        {"unknown interval", 5, {}, false},
        {"never backed up", 2, {}, true},
        {"unreadable last date", 2, u"yesterday"_s, true},
        {"1 day, not yet", 1, u"2024-06-29 12:00:01"_s, false},
        {"1 day, exactly", 1, u"2024-06-29 12:00:00"_s, true},
        {"7 days, six passed", 2, u"2024-06-24 12:00:00"_s, false},
        {"7 days passed", 2, u"2024-06-23 12:00:00"_s, true},
        {"14 days, 13 passed", 3, u"2024-06-17 12:00:00"_s, false},
        {"14 days passed", 3, u"2024-06-16 12:00:00"_s, true},
        {"30 days, 29 passed", 4, u"2024-06-01 12:00:00"_s, false},
        {"30 days passed", 4, u"2024-05-31 12:00:00"_s, true},
    };
    for (const DueCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zelt::storage::isBackupDue(c.interval, c.last, now), c.due);
    }
}

class BackupTest : public DatabasesTest
{
protected:
    // Marks the data of one generation in two files, one of them still in the write-ahead log.
    static void mark(const QString &marker)
    {
        addProfile(marker + u"@x.org"_s, u""_s, u"OK"_s, u"100"_s, daysAgo(0));
        commit(App::DBUserProfiles());
        addMailing(marker, u"OK"_s, daysAgo(0));
        commit(App::DBMailArchive());
    }

    // Returns the most recently inserted profile address of one generation's UserProfiles backup,
    // or "(unreadable)" when that copy does not open with the key.
    static QString markerIn(int generation)
    {
        Connection copy;
        const QString path = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, generation);
        if (!copy.open(path, zelt::platform::databaseKey(), OpenMode::MustExist))
            return u"(unreadable)"_s;
        RecordSet rows = copy.select(u"SELECT EMailAddress FROM UserProfiles ORDER BY rowid DESC LIMIT 1"_s);
        return rows.field(u"EMailAddress"_s);
    }

    // Runs a backup whose save callback counts calls and reports success, so tests can tell
    // whether the configuration was saved.
    bool backup()
    {
        return Databases::Backup([this] {
            ++m_saves;
            return true;
        });
    }

    // Number of save callbacks, i.e. how many times a backup asked for the configuration to be
    // saved.
    int m_saves = 0;
};

TEST_F(BackupTest, aDueBackupWritesSixCopiesThatOpenWithTheKey)
{
    // Interval code 1 (one day) with no previous backup, so the first call is due.
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    mark(u"first"_s);
    const QString before = zelt::storage::sqlDateTimeNow();

    ASSERT_TRUE(backup()) << logText().toStdString();

    EXPECT_EQ(m_saves, 1);
    // The new last-backup date must be no earlier than the moment taken before the call and must
    // parse as a stored date-time.
    const QString last = App::ConfigDetails().text(u"LastDatabaseBackup"_s);
    EXPECT_TRUE(last >= before && zelt::storage::parseSqlDateTime(last).has_value()) << last.toStdString();
    EXPECT_TRUE(logText().contains(u"| Info | Internal database backup successfully completed.\n"_s));
    for (DatabaseFile file : zelt::storage::allDatabaseFiles()) {
        const QString path = zelt::storage::backupFilePath(file, 1);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        // The copies are encrypted like the live files.
        EXPECT_FALSE(contents(path).startsWith("SQLite format 3"));
        Connection copy;
        openFile(copy, path);
        EXPECT_EQ(zelt::storage::recordedSchemaVersion(copy), zelt::storage::kSchemaVersion);
    }
    Connection archive;
    openFile(archive, zelt::storage::backupFilePath(DatabaseFile::MailArchive, 1));
    EXPECT_EQ(archive.count(u"SELECT COUNT(*) FROM Archive WHERE Identifier = 'first'"_s), 1)
        << "rows committed just before the backup are in the copy";
    archive.close();
    EXPECT_EQ(markerIn(1), u"first@x.org"_s);
    // Exactly six files: the backup leaves no side or temporary files in the backups folder.
    EXPECT_EQ(QDir(zelt::storage::backupFolder()).entryList(QDir::Files).size(), 6)
        << QDir(zelt::storage::backupFolder()).entryList(QDir::Files).join(u' ').toStdString();
}

TEST_F(BackupTest, generationsRotateAndTheOldestIsDropped)
{
    // Code 4 is 30 days; each round sets the last backup 31 days back so every call is due.
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 4);
    for (const QString &marker : {u"a"_s, u"b"_s, u"c"_s, u"d"_s}) {
        mark(marker);
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, daysAgo(31));
        ASSERT_TRUE(backup()) << logText().toStdString();
    }
    // After four backups, generation 1 holds d, 2 holds c and 3 holds b; a, the oldest, was
    // dropped.
    EXPECT_EQ(markerIn(1), u"d@x.org"_s);
    EXPECT_EQ(markerIn(2), u"c@x.org"_s);
    EXPECT_EQ(markerIn(3), u"b@x.org"_s);
    QStringList files = QDir(zelt::storage::backupFolder()).entryList(QDir::Files);
    // Eighteen files is six databases times three generations.
    EXPECT_EQ(files.size(), 18) << files.join(u' ').toStdString();
    for (DatabaseFile file : zelt::storage::allDatabaseFiles()) {
        for (int generation = 1; generation <= 3; ++generation)
            EXPECT_TRUE(files.contains(zelt::storage::databaseFileName(file) + u".backup"_s +
                                       QString::number(generation)));
    }

    const int saves = m_saves;
    // Not connected (a failed start, or a restore that closed the files): nothing is rotated away.
    App::ConfigDetails().set(u"LastDatabaseBackup"_s, daysAgo(31));
    Databases::Disconnect();
    // Disconnected, the call still reports success, but generation 1 is unchanged, so nothing was
    // rotated.
    ASSERT_TRUE(backup());
    EXPECT_EQ(markerIn(1), u"d@x.org"_s);
    ASSERT_TRUE(Databases::Connect());

    // Not due: nothing changes and the configuration is not saved again.
    App::ConfigDetails().set(u"LastDatabaseBackup"_s, daysAgo(1));
    mark(u"e"_s);
    ASSERT_TRUE(backup());
    EXPECT_EQ(m_saves, saves);
    EXPECT_EQ(markerIn(1), u"d@x.org"_s);
}

TEST_F(BackupTest, aFailedCopyLeavesTheEarlierGenerationsWhole)
{
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    mark(u"a"_s);
    ASSERT_TRUE(backup());
    const int saves = m_saves;

    // The copy of the fifth file in backup order cannot be written: a folder stands where it would go.
    ASSERT_TRUE(
        QDir().mkpath(zelt::storage::backupFilePath(DatabaseFile::MailingTemplates, 1) + u"-new/x"_s));
    mark(u"b"_s);
    const QString due = daysAgo(2);
    // Due again; the test checks afterwards that this exact date is kept.
    App::ConfigDetails().set(u"LastDatabaseBackup"_s, due);

    EXPECT_FALSE(backup());
    EXPECT_EQ(m_saves, saves);
    EXPECT_EQ(App::ConfigDetails().text(u"LastDatabaseBackup"_s), due) << "the backup stays due";
    // Generation 1 still holds a and no generation 2 appeared, so the rotation did not run.
    EXPECT_EQ(markerIn(1), u"a@x.org"_s);
    EXPECT_FALSE(QFileInfo::exists(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 2)));
    EXPECT_TRUE(logText().contains(u"| Error | Databases.Backup: MailingTemplates.db: "_s))
        << logText().toStdString();
    // The files copied before the failure leave no "-new" temporaries behind.
    for (DatabaseFile file :
         {DatabaseFile::UserProfiles, DatabaseFile::MailingLists, DatabaseFile::MailArchive})
        EXPECT_FALSE(QFileInfo::exists(zelt::storage::backupFilePath(file, 1) + u"-new"_s));
}

// A database file missing at a start while whole backups of it exist (moved or lost) is made anew and
// waits for its owner, at this start and later ones: the quit's backup pushes out no generation. It stops
// waiting once a backup's content is in it (a restore, or a backup copied in by hand) or once the owner goes
// on with it; a file made at a first start, with no backup, never waits.
TEST_F(BackupTest, aFileMadeAnewWhileWholeBackupsExistWaitsUntilARestoreOrTheOwnersWord)
{
    EXPECT_TRUE(Databases::FilesMadeAnew().isEmpty()) << "a first start waits for nothing";
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    mark(u"first"_s);
    ASSERT_TRUE(backup());
    const QString live = databaseFilePath(DatabaseFile::UserProfiles);
    const QString backup1 = zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1);
    // The database and its -wal and -shm side files are removed, so no leftover write-ahead log
    // can bring data back when the file is made anew.
    const auto moveAwayAndStart = [&] {
        Databases::Disconnect();
        for (const QString &ending : {QString(), u"-wal"_s, u"-shm"_s})
            QFile::remove(live + ending);
        ASSERT_TRUE(Databases::Create()) << logText().toStdString();
        ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    };
    const auto restart = [] {
        Databases::Disconnect();
        ASSERT_TRUE(Databases::Create()) << logText().toStdString();
        ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    };
    // Only UserProfiles is expected to wait.
    const QList<DatabaseFile> waiting{DatabaseFile::UserProfiles};

    const struct
    {
        const char *way;
        std::function<void()> end; // ends the wait; the connections are open before and after
        QString profile;           // the marker profile the file holds afterwards; empty: none
    } ways[] = {
        {"the owner goes on with the empty file",
         [] { ASSERT_TRUE(Databases::GoOnWithFilesMadeAnew()) << logText().toStdString(); }, QString()},
        {"the backup copied in by hand",
         [&] {
             Databases::Disconnect();
             ASSERT_TRUE(QFile::remove(live));
             // The first-generation backup is copied over the empty file while disconnected, then
             // a normal start follows.
             ASSERT_TRUE(QFile::copy(backup1, live));
             ASSERT_TRUE(Databases::Create()) << logText().toStdString();
             ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
         },
         u"first@x.org"_s},
        {"the generation restored",
         [&] {
             Databases::Disconnect();
             QString error;
             // The restore is prepared and then carried out for generation 1 while disconnected,
             // followed by a normal start.
             ASSERT_TRUE(zelt::storage::prepareRestore(1, {}, &error)) << error.toStdString();
             ASSERT_EQ(zelt::storage::restorePreparedFiles(1, {}, &error),
                       zelt::storage::RestoreOutcome::Restored)
                 << error.toStdString();
             ASSERT_TRUE(Databases::Create()) << logText().toStdString();
             ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
         },
         u"first@x.org"_s},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        moveAwayAndStart();
        EXPECT_EQ(Databases::FilesMadeAnew(), waiting);
        EXPECT_TRUE(
            logText().contains(u"| Warning | Databases.Create: UserProfiles.db was missing and has been "
                               u"made anew and empty, although whole backups of it exist."_s))
            << logText().toStdString();

        // The quit's backup keeps every generation as it is; so does a later start's.
        const QByteArray generation = contents(backup1);
        // The backup is made due so that, if it were not held back, it would rotate and write a
        // second generation.
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, daysAgo(2));
        // Two rounds stand for the quit's backup and a later start's: the generation stays
        // byte-for-byte unchanged and the file keeps waiting.
        for (int start = 0; start < 2; ++start) {
            EXPECT_TRUE(backup());
            EXPECT_EQ(contents(backup1), generation);
            EXPECT_FALSE(QFileInfo::exists(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 2)));
            restart();
            EXPECT_EQ(Databases::FilesMadeAnew(), waiting);
        }

        // Each way ends the wait at once, and the next start does not bring it back.
        way.end();
        EXPECT_TRUE(Databases::FilesMadeAnew().isEmpty());
        restart();
        EXPECT_TRUE(Databases::FilesMadeAnew().isEmpty()) << "a later start waits no more";
        EXPECT_EQ(column(App::DBUserProfiles(), u"SELECT EMailAddress FROM UserProfiles"_s),
                  way.profile.isEmpty() ? QStringList() : QStringList{way.profile});
        // Backups are made again.
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, daysAgo(2));
        EXPECT_TRUE(backup());
        // A second generation now exists, so rotation has started again.
        EXPECT_TRUE(QFileInfo::exists(zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 2)));
        // The next way starts again from one generation that holds the marker profile.
        for (const QString &name : QDir(zelt::storage::backupFolder()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(zelt::storage::backupFolder() + u'/' + name));
        App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s);
        commit(App::DBUserProfiles());
        mark(u"first"_s);
        App::ConfigDetails().set(u"LastDatabaseBackup"_s, daysAgo(2));
        ASSERT_TRUE(backup());
    }
}

// What the owner is told about files made anew: which, that whole backups exist, and for each file the copy
// of its backup over the empty file (by whole paths; that file alone comes back), then one restore in the
// settings window for all (all six come back) by the buttons of the generations it restores; a generation
// that the window refuses is offered by no button, with why.
TEST_F(BackupTest, theAdviceOnFilesMadeAnewSaysWhatEachWayBringsBack)
{
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    mark(u"first"_s);
    ASSERT_TRUE(backup());
    Databases::Disconnect();
    // Two files are removed at once, so the advice must speak of both.
    const QList<DatabaseFile> gone{DatabaseFile::UserProfiles, DatabaseFile::Scheduler};
    for (DatabaseFile file : gone)
        ASSERT_TRUE(QFile::remove(databaseFilePath(file)));
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    ASSERT_EQ(Databases::FilesMadeAnew(), gone);

    // Paragraphs are separated by a blank line: one summary, one paragraph per file and one on the
    // shared restore.
    QStringList paragraphs = zelt::storage::madeAnewAdvice(gone).split(u"\n\n"_s);
    ASSERT_EQ(paragraphs.size(), 4) << paragraphs.join(u"\n\n"_s).toStdString();
    EXPECT_TRUE(
        paragraphs[0].startsWith(u"UserProfiles.db and Scheduler.db were missing at a start and have been "
                                 u"made anew and empty, although whole backups of them exist."_s))
        << paragraphs[0].toStdString();
    // Paragraphs 1 and 2 follow the order of the files in the list.
    for (int i : {1, 2}) {
        const DatabaseFile file = gone[i - 1];
        const QString name = zelt::storage::databaseFileName(file);
        EXPECT_TRUE(
            paragraphs[i].contains(u"end the program, copy "_s + zelt::storage::backupFilePath(file, 1) +
                                   u" (its whole backup) to "_s + databaseFilePath(file) +
                                   u" over the empty file made anew, and start the program: this brings "
                                   u"back "_s +
                                   name + u" alone"_s))
            << paragraphs[i].toStdString();
    }
    EXPECT_TRUE(paragraphs[3].startsWith(u"Or bring both of them back with one restore"_s))
        << paragraphs[3].toStdString();
    // "The other 4" is the six databases less the two made anew.
    EXPECT_TRUE(
        paragraphs[3].contains(u"this brings back all six databases as they were at that backup, so what "
                               u"changed since then in the other 4 databases is lost"_s))
        << paragraphs[3].toStdString();
    EXPECT_TRUE(paragraphs[3].contains(u"the first restore button, \""_s)) << paragraphs[3].toStdString();

    // Another file of the generation is no whole database: the window refuses the generation.
    const QString lists = zelt::storage::backupFilePath(DatabaseFile::MailingLists, 1);
    // Overwriting the MailingLists copy with 4096 bytes of one letter leaves generation 1 with a
    // file that is not a whole database.
    QFile damaged(lists);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    const QString advice = zelt::storage::madeAnewAdvice(gone);
    paragraphs = advice.split(u"\n\n"_s);
    // The restore paragraph is dropped, and the reason and the notice that no generation can be
    // restored take its place.
    EXPECT_EQ(paragraphs.size(), 3) << advice.toStdString();
    EXPECT_FALSE(advice.contains(u"restore button"_s)) << advice.toStdString();
    EXPECT_TRUE(
        advice.contains(u"whose generation the settings window cannot restore, as MailingLists.db.backup1 "
                        u"is no whole database"_s))
        << advice.toStdString();
    EXPECT_TRUE(advice.contains(u"The settings window cannot restore a generation now"_s))
        << advice.toStdString();
}

// A file whose mark cannot be read may hold its owner's data: the advice says that it cannot be told
// whether it was made anew, and why, and offers no way that overwrites it (no backup copied over it, no
// restore for it), alone or beside a file made anew, whose advice stays as it is.
TEST_F(BackupTest, aFileWhoseMarkCannotBeReadIsOfferedNoWayThatOverwritesIt)
{
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    mark(u"first"_s);
    ASSERT_TRUE(backup());
    // A log-style engine error used only as the reason text the advice must repeat.
    const QString reason = u"DB engine error... 5: database is locked"_s;
    // Scheduler is passed as a file whose mark could not be read, with that reason.
    const QMap<DatabaseFile, QString> unread{{DatabaseFile::Scheduler, reason}};
    const QString unknown =
        u"It cannot be told whether Scheduler.db was made anew at a start: its mark cannot "
        u"be read ("_s +
        reason + u"). It may hold your data, so it has been left as it is; copy no backup over it"_s;
    // The way on that the paragraph names is the button that the question shows.
    const struct
    {
        const char *name;
        QList<DatabaseFile> waiting;
        int paragraphs;
        QString wayOn;
    } cases[] = {
        {"alone", {DatabaseFile::Scheduler}, 1, u". Until you go on with it as it is, nothing acts"_s},
        {"beside a file made anew",
         {DatabaseFile::UserProfiles, DatabaseFile::Scheduler},
         3,
         u", and restore none in the settings window either. \"Go on with it empty\" goes on with "
         u"Scheduler.db as it is"_s},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const QString advice = zelt::storage::madeAnewAdvice(row.waiting, unread);
        const QStringList paragraphs = advice.split(u"\n\n"_s);
        ASSERT_EQ(paragraphs.size(), row.paragraphs) << advice.toStdString();
        // The last paragraph is about the unreadable file and ends with the way on that fits the
        // case.
        EXPECT_TRUE(paragraphs.last().startsWith(unknown + row.wayOn)) << paragraphs.last().toStdString();
        // A restore in the settings window writes over the file whose mark cannot be read too.
        EXPECT_FALSE(advice.contains(u"restore button"_s)) << advice.toStdString();
        // Neither the Scheduler backup path nor the live path appears, so no copy over that file
        // is suggested.
        EXPECT_FALSE(advice.contains(zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1)))
            << advice.toStdString();
        EXPECT_FALSE(advice.contains(databaseFilePath(DatabaseFile::Scheduler))) << advice.toStdString();
        // Beside a file made anew, that file's own advice keeps its copy instruction, and it says
        // why no restore is offered.
        if (row.waiting.size() > 1) {
            EXPECT_TRUE(paragraphs[0].startsWith(u"UserProfiles.db was missing at a start and has been made "
                                                 u"anew and empty, although whole backups of it exist."_s))
                << paragraphs[0].toStdString();
            EXPECT_TRUE(paragraphs[1].contains(
                u"copy "_s + zelt::storage::backupFilePath(DatabaseFile::UserProfiles, 1) +
                u" (its whole backup) to "_s + databaseFilePath(DatabaseFile::UserProfiles)))
                << paragraphs[1].toStdString();
            EXPECT_TRUE(paragraphs[1].contains(
                u"whose generation the settings window cannot restore, as a restore writes over all six "
                u"files, Scheduler.db among them"_s))
                << paragraphs[1].toStdString();
        }
    }
}

// A backup file, a restore's copy or a leftover counts as a database of the program only when it is whole:
// every page reads and authenticates, also one no query reaches, and its tables are there. An empty file
// is refused without being written to.
TEST_F(BackupTest, aFileIsAWholeDatabaseOnlyWhenEveryPageReadsAndItsTablesAreThere)
{
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    mark(u"a"_s);
    ASSERT_TRUE(backup());
    // Every case starts from a copy of the MailingLanguages backup, which is known to be whole.
    const QString backupOfLanguages = zelt::storage::backupFilePath(DatabaseFile::MailingLanguages, 1);
    const QString scratch = QDir(zelt::storage::databaseFolder()).filePath(u"Scratch.db"_s);
    // Opening ReadWrite keeps the content and resize cuts it, e.g. to zero bytes for the empty
    // case.
    const auto truncateTo = [&](qint64 size) {
        QFile file(scratch);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(size));
    };
    // cutShort must report a cut; 0 extra bytes is meant to cut at a page boundary and 517 inside
    // a page.
    const auto cut = [&](int extraBytes) {
        ASSERT_GT(zelt::test::cutShort(scratch, zelt::platform::databaseKey(), extraBytes), 0)
            << "a file of several pages, cut";
    };
    // Every page is encrypted, so a page of zeros, as a crash of the file system leaves a block, is damage,
    // although the engine reads it as an empty page; the refusal names it.
    constexpr int kPageSize = 1024;
    // The page number that the damage zeroed, or 0; when set, the refusal must name that page.
    qint64 zeroed = 0;
    const auto zero = [&](qint64 page) {
        zeroed = page;
        ASSERT_TRUE(zelt::test::zeroPage(scratch, page, kPageSize));
    };
    const struct
    {
        const char *name;
        std::function<void()> damage;
        const char *reason; // what the refusal says; nullptr: the file is whole
    } cases[] = {
        {"whole", [] {}, nullptr},
        {"empty", [&] { truncateTo(0); }, "it is empty"},
        {"cut at a page boundary", [&] { cut(0); }, ""},
        {"cut within a page", [&] { cut(517); }, ""},
        {"the last page, a free one, damaged",
         [&] {
             ASSERT_NE(zelt::test::damageAFreePage(scratch, zelt::platform::databaseKey()), 0)
                 << "a damaged page that the quick check passes";
         },
         "a page of it does not read"},
        {"an inner free page damaged",
         [&] {
             ASSERT_NE(zelt::test::damageAnInnerFreePage(scratch, zelt::platform::databaseKey()), 0)
                 << "a damaged free page below the last that the quick check passes";
         },
         "a page of it does not read"},
        {"a table missing",
         [&] {
             Connection connection;
             ASSERT_TRUE(connection.open(scratch, zelt::platform::databaseKey(), OpenMode::MustExist));
             ASSERT_TRUE(connection.execute(u"DROP TABLE Languages"_s));
             ASSERT_TRUE(connection.commit());
         },
         "its table Languages is missing"},
        {"an overflow page of a long value zeroed",
         [&] {
             {
                 Connection connection;
                 ASSERT_TRUE(connection.open(scratch, zelt::platform::databaseKey(), OpenMode::MustExist));
                 ASSERT_TRUE(connection.execute(u"CREATE TABLE LongValue (v)"_s));
                 // A 3010-character value is longer than a 1024-byte page, so it takes overflow
                 // pages.
                 ASSERT_TRUE(
                     connection.execute(u"INSERT INTO LongValue VALUES (?)"_s, {QString(3010, u'v')}));
                 // A table created after the long value adds pages later in the file, and the
                 // assertion below then checks that the zeroed overflow page is not the last.
                 ASSERT_TRUE(connection.execute(u"CREATE TABLE MadeAfterIt (v)"_s));
                 ASSERT_TRUE(connection.commit());
             }
             zeroed = zelt::test::zeroAnOverflowPage(scratch, zelt::platform::databaseKey(),
                                                     u"SELECT v FROM LongValue"_s);
             ASSERT_GT(zeroed, 0) << "a page of the value that the quick check passes over";
             // The file size divided by the page size is the page count. Pages are numbered from
             // 1, so e.g. an 8192-byte file has 8 pages and page 8 is its last.
             ASSERT_LT(zeroed, QFileInfo(scratch).size() / kPageSize) << "not the last page";
         },
         "is all zeros"},
        {"the last page zeroed", [&] { zero(QFileInfo(scratch).size() / kPageSize); }, "is all zeros"},
        {"a page of the table zeroed",
         [&] {
             qint64 page = 0;
             {
                 Connection connection;
                 ASSERT_TRUE(connection.open(scratch, zelt::platform::databaseKey(), OpenMode::MustExist));
                 page = connection.select(u"SELECT rootpage FROM sqlite_master WHERE name = 'Languages'"_s)
                            .field(u"rootpage"_s)
                            .toLongLong();
             }
             // Page 1 holds the schema table, so the Languages root must lie further on.
             ASSERT_GT(page, 1);
             zero(page);
         },
         "is all zeros"},
        {"another key",
         [&] {
             QFile::remove(scratch);
             Connection foreign;
             // Made with a different key, with the expected table, so only the key keeps it from
             // opening.
             ASSERT_TRUE(foreign.open(scratch, QByteArrayLiteral("another key")));
             ASSERT_TRUE(foreign.execute(u"CREATE TABLE Languages (Label)"_s));
             ASSERT_TRUE(foreign.commit());
         },
         "it does not open"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy.
        zelt::storage::removeDatabaseFile(scratch);
        ASSERT_TRUE(QFile::copy(backupOfLanguages, scratch));
        // Owner read and write are set so the damage steps can open and change the copy.
        QFile(scratch).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        zeroed = 0;
        c.damage();
        // The size is taken after the damage, so only the empty case checks that the check wrote
        // nothing.
        const qint64 size = QFileInfo(scratch).size();
        QString reason;
        const bool whole =
            zelt::storage::checkWholeDatabase(scratch, DatabaseFile::MailingLanguages, &reason);
        EXPECT_EQ(whole, c.reason == nullptr) << reason.toStdString();
        if (c.reason) {
            // An empty reason text is contained in any text, so the two cut cases only need the
            // file to be refused.
            EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        }
        if (zeroed > 0) {
            EXPECT_TRUE(reason.contains(u"page %1 is all zeros"_s.arg(zeroed))) << reason.toStdString();
        }
        if (size == 0) {
            EXPECT_EQ(QFileInfo(scratch).size(), 0) << "nothing was written into the empty file";
        }
    }
}
} // namespace

namespace {

// The six files of the workspace opened with a key, as someone holding a copy of them would try.
bool workspaceOpensWith(const QString &workspace, const QByteArray &key)
{
    // Each file is looked for under the workspace's Databases folder by its live file name. The
    // function fails at the first file that does not open, or whose schema query errs or returns
    // no row.
    for (const DatabaseFile file : zelt::storage::allDatabaseFiles()) {
        Connection connection;
        const QString path = QDir(workspace).filePath(u"Databases/"_s + QFileInfo(databaseFilePath(file)).fileName());
        if (!connection.open(path, key, OpenMode::MustExist))
            return false;
        RecordSet tables = connection.select(u"SELECT COUNT(*) FROM sqlite_master"_s);
        if (connection.hasError() || tables.eof())
            return false;
    }
    return true;
}

} // namespace

// ---- another program beside this one ------------------------------------------------------------

// Another program reads the six files with the key and closes them again.
void readByAnotherProgram()
{
    // The other program gets all six live paths and the key; an empty returned text means it
    // reported no error.
    QStringList paths;
    for (DatabaseFile file : zelt::storage::allDatabaseFiles())
        paths.append(databaseFilePath(file));
    EXPECT_EQ(zelt::test::readByAnotherProgram(paths, zelt::platform::databaseKey()), QString());
}

// One action this program takes with its files open, followed by the other program's read.
struct BesideCase
{
    const char *name;
    // What this program does with its files open, before the other program reads them; true when done.
    std::function<bool()> act;
};

// A backups folder that cannot be read is no empty one: it may hold whole backups of a file found empty. So
// the start writes nothing into that file and says that it cannot tell, naming the folder, whether the file
// is the only one it refuses or another is refused too. (The test runs as root, for whom no mode keeps a
// folder from being read: its thread goes without those rights while the program starts.)
TEST_F(BackupTest, anEmptiedFileIsLeftUntouchedWhileTheBackupsFolderCannotBeRead)
{
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    // A backup is written first, so Scheduler has a whole backup in the folder that is then made
    // unreadable.
    ASSERT_TRUE(backup()) << logText().toStdString();
    Databases::Disconnect();
    const QString emptied = databaseFilePath(DatabaseFile::Scheduler);
    const QString other = databaseFilePath(DatabaseFile::MailingLists);
    const QByteArray otherWhole = contents(other);
    const QString backups = zelt::storage::backupFolder();
    ASSERT_TRUE(QFileInfo::exists(zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1)));
    // One round with Scheduler as the only refused file, one with MailingLists refused beside it.
    for (const bool otherRefused : {false, true}) {
        SCOPED_TRACE(otherRefused ? "beside another file the start refuses" : "alone");
        {
            // Opening with Truncate and closing at once leaves Scheduler at zero bytes.
            QFile file(emptied);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        if (otherRefused) {
            // MailingLists gets 8192 bytes of one letter so that the start refuses it too.
            QFile file(other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(QByteArray(8192, 'x')), 8192);
        }
        // The log's size before the start; only what is logged after it is checked.
        const qsizetype logBefore = logText().size();
        // An empty permission set takes every right away from the backups folder.
        ASSERT_TRUE(QFile::setPermissions(backups, {}));
        bool created = true;
        {
            zelt::test::WithoutRootsFileRights ordinary;
            ASSERT_TRUE(ordinary.without());
            // (Qt's look at a file may go through access(), which gives root its rights back.)
            const QByteArray backupThere =
                QFile::encodeName(zelt::storage::backupFilePath(DatabaseFile::Scheduler, 1));
            struct stat status = {};
            // stat must fail on the backup's path to prove the folder cannot be read for this
            // thread before Create runs.
            ASSERT_NE(::stat(backupThere.constData(), &status), 0) << "the backups folder can still be read";
            created = Databases::Create();
        }
        // Rights are given back before the checks, so a failed assertion below does not leave the
        // folder unreadable for later steps.
        ASSERT_TRUE(QFile::setPermissions(backups, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        EXPECT_FALSE(created);
        EXPECT_EQ(QFileInfo(emptied).size(), 0) << "the start wrote into the emptied file";
        const QString logged = logText().mid(logBefore);
        EXPECT_TRUE(logged.contains(u"Scheduler.db holds nothing (it is empty (0 bytes)), and whether whole "
                                    u"backups of it exist cannot be told. No empty database is made in its "
                                    u"place; it and the files beside it were left untouched."_s))
            << logged.toStdString();
        EXPECT_TRUE(
            logged.contains(u"Whether a whole backup of Scheduler.db exists cannot be told: the folder "_s +
                            backups + u" cannot be read ("_s))
            << logged.toStdString();
        {
            // MailingLists gets its saved bytes back after each round, so the next round and the
            // final start see it whole.
            QFile file(other);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(otherWhole), otherWhole.size());
        }
    }
    // With the folder readable again, its whole backup shows that the file was emptied.
    EXPECT_FALSE(Databases::Create());
    EXPECT_TRUE(logText().contains(u"Scheduler.db holds nothing (it is empty (0 bytes)), although whole "
                                   u"backups of it exist: it was emptied."_s));
    EXPECT_EQ(QFileInfo(emptied).size(), 0);
}

// A database file that cannot be opened for want of room on the disk: the program's connect and an engine's
// open of the file fail naming the disk, and the side files that the failed open made beside the file are
// removed again.
TEST(DatabasesOnASmallDisk, aFailedOpenRemovesTheSideFilesItMade)
{
    zelt::test::TempHome home;
    App::ConfigDetails().reset();
    // A 16 MiB disk is mounted over the database folder; the test is skipped where that cannot be
    // done.
    zelt::test::SmallDisk disk(zelt::storage::databaseFolder(), 16 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk can be mounted here: " << disk.reason().toStdString();
    // The files are created while the disk still has room.
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    const QDir folder(zelt::storage::databaseFolder());
    // Three amounts of free space; at zero the engine's own open must fail too.
    for (const qint64 kilobytes : {64, 24, 0}) {
        SCOPED_TRACE(kilobytes);
        // Any file named filler left from an earlier round is removed before a new amount of free
        // space is set.
        QFile::remove(folder.filePath(u"filler"_s));
        ASSERT_TRUE(disk.leaveFree(kilobytes * 1024));
        const QStringList before = folder.entryList(QDir::Files, QDir::Name);

        const qsizetype logBefore = logText().size();
        EXPECT_FALSE(Databases::Connect());
        // The folder lists the same files before and after, so the side files the failed connect
        // made were removed again.
        EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), before);
        EXPECT_TRUE(logText().mid(logBefore).contains(u" cannot be opened: the disk of "_s + folder.path() +
                                                      u" has too little free space"_s))
            << logText().mid(logBefore).toStdString();

        // An engine opens the one file it needs; with some room left that may work. Its failure names the
        // disk too, but leaves what it made: beside the window's connections another may have just made it.
        Connection own;
        QString reason;
        // The engine-side open of one file reports its failure through the reason text.
        const bool opened = zelt::storage::openDatabaseFile(own, DatabaseFile::MailingLists, &reason);
        // At zero free bytes the open must fail; at 64 or 24 KiB it may or may not, and either
        // result is accepted.
        if (kilobytes == 0) {
            EXPECT_FALSE(opened);
        }
        if (!opened) {
            EXPECT_TRUE(reason.contains(u"has too little free space"_s)) << reason.toStdString();
        }
        own.close();
        // The test removes the side files this open left behind, unless they were already there
        // before it.
        for (const QString &ending : {u"-wal"_s, u"-shm"_s}) {
            if (!before.contains(u"MailingLists.db"_s + ending))
                QFile::remove(folder.filePath(u"MailingLists.db"_s + ending));
        }
    }
}

TEST_F(DatabasesTest, anotherProgramReadingTheOpenFilesTakesNothingFromThem)
{
    // The second case needs backups to be on.
    App::ConfigDetails().set(u"DatabaseBackupInterval"_s, 1);
    const std::vector<BesideCase> cases = {
        {"an engine opens connections of its own",
         [] {
             zelt::storage::DatabaseSet engine;
             return engine.open();
         }},
        {"a backup is written",
         [] {
             // An empty last-backup date makes the backup due, so one is written in this case.
             App::ConfigDetails().set(u"LastDatabaseBackup"_s, QString());
             return Databases::Backup({});
         }},
    };
    int round = 0;
    for (const BesideCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = u"before%1@x.org"_s.arg(round);
        const QString after = u"after%1@x.org"_s.arg(round++);
        addProfile(before, u""_s, u"OK"_s, u"100"_s, daysAgo(0));
        commit(App::DBUserProfiles());
        addMailing(before, u"OK"_s, daysAgo(0));
        commit(App::DBMailArchive());

        ASSERT_TRUE(c.act()) << logText().toStdString();
        // The other program reads after this program's action, with this program's connections
        // still open.
        readByAnotherProgram();
        addProfile(after, u""_s, u"OK"_s, u"100"_s, daysAgo(0));
        commit(App::DBUserProfiles());
        addMailing(after, u"OK"_s, daysAgo(0));
        commit(App::DBMailArchive());
        // No deleted file under the home is still held open by this process after the read and the
        // new writes.
        EXPECT_EQ(zelt::test::deletedFilesHeldOpen(::getpid(), m_home.path()), QStringList());
        // The other program sees what this one has committed since.
        EXPECT_EQ(
            zelt::test::askAnotherProgram(
                databaseFilePath(DatabaseFile::UserProfiles), zelt::platform::databaseKey(),
                u"SELECT COUNT(*) FROM UserProfiles WHERE EMailAddress IN ('%1', '%2')"_s.arg(before, after)),
            u"2"_s);

        // What was written before and after the other program's read is there after a restart.
        Databases::Disconnect();
        // Reopened straight from disk after Disconnect, the file must pass quick_check and hold
        // both profiles.
        Connection profiles;
        openFile(profiles, databaseFilePath(DatabaseFile::UserProfiles));
        EXPECT_EQ(column(profiles, u"PRAGMA quick_check"_s), QStringList{u"ok"_s});
        EXPECT_EQ(profiles.count(u"SELECT COUNT(*) FROM UserProfiles WHERE EMailAddress IN (?, ?)"_s,
                                 {before, after}),
                  2);
        profiles.close();
        Connection archive;
        openFile(archive, databaseFilePath(DatabaseFile::MailArchive));
        EXPECT_EQ(
            archive.count(u"SELECT COUNT(*) FROM Archive WHERE Identifier IN (?, ?)"_s, {before, after}), 2);
        archive.close();
        // Reconnecting lets the next case and TearDown start from open connections.
        ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    }
}

TEST(DatabaseKey, aNewInstallationMakesAKeyOfItsOwnThatOnlyItsOwnerCanRead)
{
    zelt::test::TempHome home;
    // The key variable is unset, so this start must make or find a key file of its own.
    qunsetenv("ZELT_DATABASE_KEY");
    App::ConfigDetails().reset();
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    Databases::Disconnect();

    const QString keyFile = home.filePath(u"System/DatabaseKey.dat"_s);
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    // Masking out the owner's and user's read and write bits must leave nothing, so no group,
    // other or execute bit is set.
    EXPECT_EQ(QFileInfo(keyFile).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                     QFile::WriteUser),
              QFile::Permissions());
    // The stored key is 64 bytes once surrounding whitespace is trimmed, and it is the one the
    // platform hands out.
    const QByteArray key = contents(keyFile).trimmed();
    EXPECT_EQ(key.size(), 64);
    EXPECT_EQ(zelt::platform::databaseKey(), key);
    EXPECT_NE(key, zelt::platform::legacyDatabaseKey());

    // A copy of the workspace alone does not open with the key every installation knows.
    QTemporaryDir elsewhere;
    // The copies go under a Databases folder, the layout that workspaceOpensWith looks in.
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath(u"Databases"_s)));
    for (const DatabaseFile file : zelt::storage::allDatabaseFiles()) {
        const QString from = databaseFilePath(file);
        ASSERT_TRUE(QFile::copy(from, elsewhere.filePath(u"Databases/"_s + QFileInfo(from).fileName())));
    }
    // The copied files open with the installation's own key but not with the legacy key.
    EXPECT_FALSE(workspaceOpensWith(elsewhere.path(), zelt::platform::legacyDatabaseKey()));
    EXPECT_TRUE(workspaceOpensWith(elsewhere.path(), key));

    // The next start finds the key again.
    ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    Databases::Disconnect();
    // Connecting again leaves the key file unchanged.
    EXPECT_EQ(contents(keyFile).trimmed(), key);
}

TEST(DatabaseKey, anInstallationWhoseFilesUseTheOldKeyKeepsWorkingWithIt)
{
    zelt::test::TempHome home;
    App::ConfigDetails().reset();
    // The files are created with the legacy key, supplied through the environment.
    qputenv("ZELT_DATABASE_KEY", zelt::platform::legacyDatabaseKey());
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    qunsetenv("ZELT_DATABASE_KEY");

    // Without the variable, a later start still opens the legacy-key files.
    EXPECT_TRUE(Databases::Create()) << logText().toStdString();
    ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
    Databases::Disconnect();
    // No key file is made for an installation whose files already use the legacy key, and the
    // files under Workspace still open with that key.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"System/DatabaseKey.dat"_s)));
    EXPECT_TRUE(workspaceOpensWith(home.filePath(u"Workspace"_s), zelt::platform::legacyDatabaseKey()));
}
