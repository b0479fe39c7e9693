/*
 * Gives the storage content tests a base folder with the six database files created and the GUI
 * thread's connections open. It then deletes every row of the six tables and commits each file, so
 * a test sees only the rows it stores itself. The helpers insert one row from a column map and
 * commit it straight away; Profile and Mailing carry defaults so a case names only the fields it
 * varies. failProfileCommitsAfterUpdates changes the profiles file for the rest of one test.
 * TearDown disconnects and resets the configuration that SetUp reset before creating the files.
 */
#pragma once

#include "platform/app_state.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include "temp_home.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace zelt::test {

// A fresh base folder with the six database files created and the GUI thread's connections open,
// emptied of their sample rows: each test stores exactly the rows it reads back.
class ContentsDatabases : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset before Create and Connect run, and again in TearDown, so no configuration change
        // made by one test is in place when the next opens its files.
        App::ConfigDetails().reset();
        // A fatal failure here ends SetUp and Google Test skips the test body, so no test runs
        // against files that could not be created or opened.
        ASSERT_TRUE(Databases::Create());
        ASSERT_TRUE(Databases::Connect());
        const std::pair<sql::Connection *, const char *> tables[] = {
            {&App::DBMailingLists(), "Lists"},         {&App::DBMailingLanguages(), "Languages"},
            {&App::DBMailingTemplates(), "Templates"}, {&App::DBUserProfiles(), "UserProfiles"},
            {&App::DBScheduler(), "Redidaza"},         {&App::DBMailArchive(), "Archive"},
        };
        for (const auto &[connection, table] : tables) {
            // Each file's DELETE is committed at once, so the emptied tables are what every later
            // read sees, not a write still pending on that connection.
            ASSERT_TRUE(connection->execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
            ASSERT_TRUE(connection->commit());
        }
    }
    void TearDown() override
    {
        Databases::Disconnect();
        App::ConfigDetails().reset();
    }

    // Inserts one row and commits it at once. The ASSERTs sit in a helper, so a failure ends only
    // this call, not the calling test; the engine's message is streamed with it so the reason
    // shows in the output.
    static void insert(sql::Connection &connection, const char *table, const sql::Record &record)
    {
        ASSERT_TRUE(connection.insertRecord(QLatin1String(table), record))
            << connection.errorMessage().toStdString();
        ASSERT_TRUE(connection.commit());
    }

    // From now on a commit of the profiles file that follows an UPDATE of a profile fails: the update
    // leaves a deferred foreign key unmet.
    static void failProfileCommitsAfterUpdates()
    {
        sql::Connection &profiles = App::DBUserProfiles();
        ASSERT_TRUE(profiles.executeOutsideTransaction(QStringLiteral("PRAGMA foreign_keys = ON")));
        // The trigger fires after every UPDATE of a profile and inserts a Child row pointing at
        // Owner 7, which never exists. The key is deferred, so the UPDATE itself succeeds and the
        // check fails only at the commit.
        for (const char *statement :
             {"CREATE TABLE Owner (Id INTEGER PRIMARY KEY)",
              "CREATE TABLE Child (OwnerId INTEGER REFERENCES Owner(Id) DEFERRABLE INITIALLY DEFERRED)",
              "CREATE TRIGGER Orphan AFTER UPDATE ON UserProfiles BEGIN INSERT INTO Child VALUES (7); END"})
            ASSERT_TRUE(profiles.execute(QString::fromLatin1(statement)));
        // Commits the new tables and trigger so they stay in force for the transactions that
        // follow.
        ASSERT_TRUE(profiles.commit());
    }

    // Defaults describe an active profile with full deliverability; email has none, so every case
    // names it.
    struct Profile
    {
        QString email;
        QString status = QStringLiteral("OK");
        QVariant deliverability = 100;
        QString firstName = {};
        QString lastName = {};
        QString subscribedLists = {};
        QString additionDate = QStringLiteral("2010-01-01 10:00:00");
        QString updateDate = QStringLiteral("2010-01-01 10:00:00");
        QString language = QStringLiteral("English");
    };
    static void addProfile(const Profile &p)
    {
        insert(App::DBUserProfiles(), "UserProfiles",
               {{QStringLiteral("EMailAddress"), p.email},
                {QStringLiteral("FirstName"), p.firstName},
                {QStringLiteral("LastName"), p.lastName},
                {QStringLiteral("SubscribedLists"), p.subscribedLists},
                {QStringLiteral("Language"), p.language},
                {QStringLiteral("ProfileStatus"), p.status},
                {QStringLiteral("Deliverability"), p.deliverability},
                {QStringLiteral("AdditionDate"), p.additionDate},
                {QStringLiteral("UpdateDate"), p.updateDate}});
    }
    // The description is a QVariant so a case can store a null value, which the page tests read
    // back as empty text.
    static void addList(const QString &label, const QVariant &description = QString(),
                        const QString &internal = QStringLiteral("FALSE"))
    {
        insert(App::DBMailingLists(), "Lists",
               {{QStringLiteral("Label"), label},
                {QStringLiteral("Description"), description},
                {QStringLiteral("InternalList"), internal}});
    }
    static void addLanguage(const QString &label, const QVariant &defaultLanguage = QStringLiteral("FALSE"))
    {
        insert(App::DBMailingLanguages(), "Languages",
               {{QStringLiteral("Label"), label}, {QStringLiteral("DefaultLanguage"), defaultLanguage}});
    }
    // Attachments are stored as given, the string None, a byte array or a null value, which the
    // page tests tell apart in the attachment cell.
    static void addTemplate(const QString &label, const QString &subject,
                            const QVariant &attachments = QStringLiteral("None"))
    {
        insert(App::DBMailingTemplates(), "Templates",
               {{QStringLiteral("Label"), label},
                {QStringLiteral("Subject"), subject},
                {QStringLiteral("Attachments"), attachments}});
    }
    struct Mailing
    {
        QString identifier;
        QString status = QStringLiteral("OK");
        QString origin = QStringLiteral("USER");
        QString subject = QStringLiteral("Subject");
        QVariant attachments = QStringLiteral("None");
        QString additionDate = QStringLiteral("2010-05-03 09:00:00");
        QString list = QStringLiteral("News");
        QString language = QStringLiteral("English");
    };
    static void addArchived(const Mailing &m)
    {
        // The status goes into the column named RedidazAtatus.
        insert(App::DBMailArchive(), "Archive",
               {{QStringLiteral("Identifier"), m.identifier},
                {QStringLiteral("Subject"), m.subject},
                {QStringLiteral("Attachments"), m.attachments},
                {QStringLiteral("TargetList"), m.list},
                {QStringLiteral("Language"), m.language},
                {QStringLiteral("MailingOrigin"), m.origin},
                {QStringLiteral("RedidazAtatus"), m.status},
                {QStringLiteral("AdditionDate"), m.additionDate}});
    }
    // Target list and language are fixed to News and English, which the page tests expect back as
    // "News -> English".
    static void addScheduled(const QString &identifier, const QString &timeCode,
                             const QVariant &attachments = QStringLiteral("None"),
                             const QString &subject = QStringLiteral("Subject"))
    {
        insert(App::DBScheduler(), "Redidaza",
               {{QStringLiteral("Identifier"), identifier},
                {QStringLiteral("TimeCode"), timeCode},
                {QStringLiteral("TargetList"), QStringLiteral("News")},
                {QStringLiteral("Language"), QStringLiteral("English")},
                {QStringLiteral("Subject"), subject},
                {QStringLiteral("Attachments"), attachments}});
    }

    TempHome home;
};

} // namespace zelt::test
