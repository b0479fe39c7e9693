/*
 * Implements the database fixture for engine tests and a helper that holds a write lock. SetUp
 * sets a small configuration, routes every message meant for the user into m_shown, then creates
 * and connects the databases; TearDown disconnects, drops the handler, empties the configuration
 * and resets the engine registry. The row helpers insert into UserProfiles or Archive and commit
 * at once, and the readers fetch one column for a key, reporting a missing row as a non-fatal
 * failure. HeldWriteLock keeps its own connection inside an open transaction for its lifetime.
 */
#include "engine_fixture.h"

#include "engines/engine_registry.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace zelt::test {

// Uses non-fatal checks, so the object is built even when opening or beginning fails; the
// transaction begun here stays open until the destructor rolls it back.
HeldWriteLock::HeldWriteLock(storage::DatabaseFile file)
{
    EXPECT_TRUE(storage::openDatabaseFile(m_holder, file));
    EXPECT_TRUE(m_holder.begin()) << m_holder.errorMessage().toStdString();
}

void EngineDatabaseTest::SetUp()
{
    // Only the two sender addresses and the mail priority are set; every other key is absent.
    App::ConfigDetails().reset({{u"SystemMailAccountAddress"_s, u"system@zelt.test"_s},
                                {u"AdminEMailAddress"_s, u"admin@zelt.test"_s},
                                {u"MailPriority"_s, 1}});
    // The handler captures this, so it is cleared in TearDown before the fixture goes.
    MyLog::setShowHandler([this](const QString &message) { m_shown.append(message); });
    // On failure the log file's text is printed with the message, since the reason is written
    // there.
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
}

void EngineDatabaseTest::TearDown()
{
    Databases::Disconnect();
    MyLog::setShowHandler(nullptr);
    App::ConfigDetails().reset();
    // Clears the registry so no engine state carries into the next test.
    engines::EngineRegistry::instance().reset();
}

QString EngineDatabaseTest::entry(const QString &label, const QString &state)
{
    // entry("News") gives "News,OK," followed by a fixed timestamp and "|"; the state defaults to
    // OK.
    return label + u',' + state + u",2026-12-01 10:00:00|"_s;
}

void EngineDatabaseTest::addProfile(const QString &address, const QString &firstName,
                                    const QString &subscribedLists, const QString &status,
                                    const QString &language, const QString &deliverability)
{
    sql::Connection &profiles = App::DBUserProfiles();
    // Salutation and LastName are fixed; the other columns come from the arguments.
    ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address},
                                                          {u"Salutation"_s, u"Dear"_s},
                                                          {u"FirstName"_s, firstName},
                                                          {u"LastName"_s, u"Smith"_s},
                                                          {u"Language"_s, language},
                                                          {u"SubscribedLists"_s, subscribedLists},
                                                          {u"ProfileStatus"_s, status},
                                                          {u"Deliverability"_s, deliverability}}))
        << profiles.errorMessage().toStdString();
    // Committed at once, so any other connection reads the profile.
    ASSERT_TRUE(profiles.commit()) << profiles.errorMessage().toStdString();
}

void EngineDatabaseTest::addArchiveRow(const QString &identifier, const QString &pending,
                                       const QString &success, const QString &failed, const QString &status,
                                       const QString &targetList)
{
    sql::Connection &archive = App::DBMailArchive();
    // Subject and body hold the <.FirstName> placeholder; counters are stored as the strings "0".
    ASSERT_TRUE(archive.insertRecord(u"Archive"_s, {{u"Identifier"_s, identifier},
                                                    {u"Subject"_s, u"Hello <.FirstName>"_s},
                                                    {u"MessageBodyText"_s, u"Dear <.FirstName>, news."_s},
                                                    {u"MessageBodyHTML"_s, QString()},
                                                    {u"Attachments"_s, u"None"_s},
                                                    {u"TargetList"_s, targetList},
                                                    {u"Language"_s, u"English"_s},
                                                    {u"MailingOrigin"_s, u"USER"_s},
                                                    {u"MailsTotal"_s, u"0"_s},
                                                    {u"MailsSent"_s, u"0"_s},
                                                    {u"RedidazAtatus"_s, status},
                                                    {u"RecipientsPending"_s, pending},
                                                    {u"RecipientsSuccess"_s, success},
                                                    {u"RecipientsFailed"_s, failed},
                                                    {u"AdditionDate"_s, u"2026-12-01 10:00:00"_s}}))
        << archive.errorMessage().toStdString();
    ASSERT_TRUE(archive.commit()) << archive.errorMessage().toStdString();
}

QString EngineDatabaseTest::archiveField(const QString &identifier, const QString &column)
{
    // The column name comes from the test itself, never from data.
    sql::RecordSet row = App::DBMailArchive().select(
        u"SELECT "_s + column + u" FROM Archive WHERE Identifier = ?"_s, {identifier});
    // A missing row is recorded as a failure, but the field is still read and returned.
    EXPECT_FALSE(row.eof()) << "no archive row " << identifier.toStdString();
    return row.field(column);
}

QString EngineDatabaseTest::deliverability(const QString &address)
{
    sql::RecordSet row = App::DBUserProfiles().select(
        u"SELECT Deliverability FROM UserProfiles WHERE EMailAddress = ?"_s, {address});
    EXPECT_FALSE(row.eof()) << "no profile " << address.toStdString();
    return row.field(u"Deliverability"_s);
}

QString EngineDatabaseTest::logText()
{
    // MyLog::logFilePath(0) is the active log; an unreadable file gives an empty string.
    QFile file(MyLog::logFilePath(0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace zelt::test
