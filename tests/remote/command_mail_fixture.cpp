/*
 * Prepares every command-mail test. It configures the system's own addresses, creates and opens
 * the database files in the temporary home, inserts lists, a language and six profiles, and
 * commits them. Databases::Create has to run before m_databases.open. The mail helper builds a
 * MailContent from plain strings. recognize runs CommandMailGetData with fresh counters and
 * gathers the verdict, data, counters and database error into one Recognition. TearDown closes the
 * databases and empties the configuration, so each test starts from the same state.
 */
#include "command_mail_fixture.h"

#include "platform/app_state.h"
#include "remote/command_mail_data.h"
#include "storage/databases.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace zelt::test {

void CommandMailTest::SetUp()
{
    // DeclinedMailDomains is empty, so no sender domain is declined. The other three entries are
    // the system's own addresses.
    App::ConfigDetails().reset({
        {u"DeclinedMailDomains"_s, QString()},
        {u"SystemMailAccountAddress"_s, u"system@zelt.example"_s},
        {u"AdminEMailAddress"_s, u"admin@zelt.example"_s},
        {u"CopiesOfCommandMailRepliesRecipient"_s, u"copies@zelt.example"_s},
    });
    // A fatal failure in SetUp keeps gtest from running the test body.
    ASSERT_TRUE(Databases::Create());
    QString error;
    ASSERT_TRUE(m_databases.open(&error)) << error.toStdString();

    addList(u"News"_s, false);
    addList(u"MyNews"_s, false);
    addList(u"Intern"_s, true);
    addLanguage(u"Deutsch"_s, false);
    // entry("News", "OK") gives "News,OK,2024-05-01 10:00:00|". Concatenated entries form a
    // profile's SubscribedLists text.
    const auto entry = [](const QString &label, const QString &state) {
        return label + u',' + state + u',' + kEntryDate + u'|';
    };
    addProfile(u"anna@example.org"_s, entry(u"News"_s, u"OK"_s), u"Deutsch"_s);
    addProfile(u"bert@example.org"_s, entry(u"News"_s, u"OPTIN"_s), u"English"_s);
    // carl is given an empty language.
    addProfile(u"carl@example.org"_s, entry(u"News"_s, u"OPTOUT"_s) + entry(u"Intern"_s, u"OPTIN"_s),
               QString());
    // Only dora and emil pass a status. The other profiles take the default "OK" declared in the
    // header.
    addProfile(u"dora@example.org"_s, entry(u"News"_s, u"OK"_s), u"English"_s, u"BLOCKED"_s);
    addProfile(u"emil@example.org"_s, entry(u"News"_s, u"OPTIN"_s), u"English"_s, u"DISABLED"_s);
    // Newsletter is not added by addList here. MyNews is a distinct label that happens to contain
    // "News".
    addProfile(u"fritz@example.org"_s, entry(u"Newsletter"_s, u"OK"_s) + entry(u"MyNews"_s, u"OPTOUT"_s),
               u"English"_s);
    // The rows are committed so that they are written before any recognition reads them.
    commit();
}

void CommandMailTest::TearDown()
{
    // The databases are closed before the configuration they were opened under is cleared.
    m_databases.close();
    App::ConfigDetails().reset();
}

void CommandMailTest::addProfile(const QString &address, const QString &subscribed, const QString &language,
                                 const QString &status)
{
    // On failure, the database's own error message is appended to the report.
    ASSERT_TRUE(
        m_databases.userProfiles().insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address},
                                                                    {u"SubscribedLists"_s, subscribed},
                                                                    {u"Language"_s, language},
                                                                    {u"ProfileStatus"_s, status},
                                                                    {u"Deliverability"_s, u"100"_s},
                                                                    {u"AdditionDate"_s, kEntryDate},
                                                                    {u"UpdateDate"_s, kEntryDate}}))
        << m_databases.userProfiles().errorMessage().toStdString();
}

void CommandMailTest::addList(const QString &label, bool internal)
{
    // Flags are stored as "TRUE" and "FALSE" texts. Only InternalList varies between the lists.
    ASSERT_TRUE(m_databases.mailingLists().insertRecord(
        u"Lists"_s, {{u"Label"_s, label},
                     {u"InternalList"_s, internal ? u"TRUE"_s : u"FALSE"_s},
                     {u"SendWelcomeMail"_s, u"TRUE"_s},
                     {u"SendGoodbyeMail"_s, u"TRUE"_s},
                     {u"RequireOptOut"_s, u"FALSE"_s}}));
}

void CommandMailTest::addLanguage(const QString &label, bool isDefault)
{
    ASSERT_TRUE(m_databases.mailingLanguages().insertRecord(
        u"Languages"_s, {{u"Label"_s, label}, {u"DefaultLanguage"_s, isDefault ? u"TRUE"_s : u"FALSE"_s}}));
}

void CommandMailTest::commit()
{
    // Every database file is committed, not only those written to, and any failing commit stops
    // the setup with that file's error message.
    for (storage::DatabaseFile file : storage::allDatabaseFiles())
        ASSERT_TRUE(m_databases.connection(file).commit())
            << m_databases.connection(file).errorMessage().toStdString();
}

platform::mail::MailContent CommandMailTest::mail(const QString &from, const QString &subject,
                                                  const QString &plain, const QString &html)
{
    // parsed is set to true. Each has*Body flag follows whether its text is non-empty, so leaving
    // plain or html at {} leaves that body absent.
    platform::mail::MailContent content;
    content.parsed = true;
    content.rawFrom = from.toUtf8();
    content.rawSubject = subject.toUtf8();
    content.hasPlainBody = !plain.isEmpty();
    content.plainBody = plain;
    content.hasHtmlBody = !html.isEmpty();
    content.htmlBody = html;
    return content;
}

QVariantMap CommandMailTest::countersWith(const QString &key)
{
    QVariantMap counters;
    // The seven counters all start at 0 except the one named by key, which is set to 1. An empty
    // key, or one not in the list, gives all zeros.
    for (const QString &name :
         {remote::counter::RequestSubscriptions, remote::counter::RequestRemovals,
          remote::counter::OptInRequests, remote::counter::OptOutRequests, remote::counter::ReturnedMessages,
          remote::counter::UnknownMessages, remote::counter::SecurityAlerts})
        counters.insert(name, name == key ? 1 : 0);
    return counters;
}

Recognition CommandMailTest::recognize(const platform::mail::MailContent &message)
{
    // m_run is reset before each call, so counters from an earlier recognize in the same test do
    // not add up.
    m_run.reset(countersWith(QString()));
    Recognition result;
    // CommandMailGetData fills result.data in place and writes any database failure into
    // result.databaseError.
    result.verdict =
        RemoteManagement::CommandMailGetData(message, result.data, m_databases, m_run, &result.databaseError);
    // The snapshot is taken after the call, so it holds only what this one mail changed.
    result.counters = m_run.snapshot();
    return result;
}

} // namespace zelt::test
