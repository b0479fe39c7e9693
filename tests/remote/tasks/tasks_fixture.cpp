/*
 * Shared fixture for the task tests. SetUp fixes the application configuration, captures shown log
 * messages in m_shown, creates the databases and opens m_databases; TearDown closes them and
 * resets the handler and configuration. The add helpers insert lists, languages and profiles
 * without committing, so tests call commitAll before anything reads through another connection.
 * readBack splits a raw mail into its unfolded headers, its parsed content and its decoded
 * subject.
 */
#include "tasks_fixture.h"

#include "platform/app_state.h"
#include "platform/log.h"
#include "remote/subject_decoding.h"
#include "storage/databases.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace zelt::test {

ReadBack readBack(const QByteArray &source)
{
    ReadBack result;
    // Headers end at the first empty line; without one, the whole source is treated as headers.
    const qsizetype end = source.indexOf("\r\n\r\n");
    const QString head = QString::fromUtf8(source.left(end < 0 ? source.size() : end));
    QString name;
    QString value;
    // Stores the header collected so far, with its name lower-cased and its value trimmed. An
    // empty name, such as one from a blank line, is dropped.
    const auto flush = [&] {
        if (!name.isEmpty())
            result.headers.insert(name.toLower(), value.trimmed());
    };
    for (const QString &line : head.split(u"\r\n"_s)) {
        // A folded continuation line is appended with its leading whitespace to the current
        // header's value instead of starting a new header.
        if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            value += line;
            continue;
        }
        flush();
        // A line without a colon gives -1, and Qt's left and mid then return the whole line, so
        // that line becomes both the name and the value.
        const qsizetype colon = line.indexOf(u':');
        name = line.left(colon);
        value = line.mid(colon + 1);
    }
    flush();
    result.content = platform::mail::MailReader::read(source);
    // Decodes the raw subject bytes as Latin-1 before decoding the command mail subject.
    result.subject = remote::decodeCommandMailSubject(QString::fromLatin1(result.content.rawSubject)).text;
    return result;
}

void TasksDatabaseTest::SetUp()
{
    App::ConfigDetails().reset({
        {u"SystemMailAccountAddress"_s, u"system@zelt.example"_s},
        {u"AdminEMailAddress"_s, u"admin@zelt.example"_s},
        {u"CopiesOfCommandMailRepliesRecipient"_s, u"copies@zelt.example"_s},
        {u"ForwardAllMails"_s, false},
    });
    MyLog::setShowHandler([this](const QString &message) { m_shown.append(message); });
    // The database files must exist before m_databases can open them.
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    QString error;
    ASSERT_TRUE(m_databases.open(&error)) << error.toStdString();
}

void TasksDatabaseTest::TearDown()
{
    m_databases.close();
    MyLog::setShowHandler({});
    App::ConfigDetails().reset();
}

void TasksDatabaseTest::addList(const QString &label, const QString &sendWelcomeMail,
                                const QString &sendGoodbyeMail, const QString &requireOptOut)
{
    ASSERT_TRUE(m_databases.mailingLists().insertRecord(u"Lists"_s, {{u"Label"_s, label},
                                                                     {u"Description"_s, label + u" list"_s},
                                                                     {u"InternalList"_s, u"FALSE"_s},
                                                                     {u"SendWelcomeMail"_s, sendWelcomeMail},
                                                                     {u"SendGoodbyeMail"_s, sendGoodbyeMail},
                                                                     {u"RequireOptOut"_s, requireOptOut}}))
        << m_databases.mailingLists().errorMessage().toStdString();
}

void TasksDatabaseTest::addLanguage(const QString &label, const QString &subjectPrefix, bool isDefault)
{
    // Each of the five mail kinds gets a Subject and a MessageBody. For example, prefix "EN" and
    // OptIn give "EN OptIn <.ListLabel>".
    sql::Record row{{u"Label"_s, label}, {u"DefaultLanguage"_s, isDefault ? u"TRUE"_s : u"FALSE"_s}};
    for (const QString &mail :
         {u"OptIn"_s, u"Welcome"_s, u"OptOut"_s, u"Goodbye"_s, u"ErrorNotification"_s}) {
        row.set(mail + u"Subject"_s, subjectPrefix + u' ' + mail + u" <.ListLabel>"_s);
        row.set(mail + u"MessageBody"_s,
                subjectPrefix + u" <.FirstName>: "_s + mail + u"\n<.OptInConfirmationLink>"_s);
    }
    ASSERT_TRUE(m_databases.mailingLanguages().insertRecord(u"Languages"_s, row))
        << m_databases.mailingLanguages().errorMessage().toStdString();
}

void TasksDatabaseTest::addProfile(const QString &address, const QString &subscribedLists,
                                   const QString &language, const QString &status)
{
    // AdditionDate and UpdateDate are fixed. Per-list entry dates, which the scheduling tests
    // depend on, come only from subscribedLists.
    ASSERT_TRUE(m_databases.userProfiles().insertRecord(u"UserProfiles"_s,
                                                        {{u"EMailAddress"_s, address},
                                                         {u"Salutation"_s, u"Ms"_s},
                                                         {u"FirstName"_s, u"Anna"_s},
                                                         {u"LastName"_s, u"Berg"_s},
                                                         {u"CustomField1"_s, u"c1"_s},
                                                         {u"SubscribedLists"_s, subscribedLists},
                                                         {u"Language"_s, language},
                                                         {u"ProfileStatus"_s, status},
                                                         {u"Deliverability"_s, u"70"_s},
                                                         {u"AdditionDate"_s, u"2023-01-01 09:00:00"_s},
                                                         {u"UpdateDate"_s, u"2023-01-01 09:00:00"_s}}))
        << m_databases.userProfiles().errorMessage().toStdString();
}

void TasksDatabaseTest::commitAll()
{
    // A failing commit stops the loop, because ASSERT returns from this function.
    for (storage::DatabaseFile file : storage::allDatabaseFiles())
        ASSERT_TRUE(m_databases.connection(file).commit())
            << m_databases.connection(file).errorMessage().toStdString();
}

QVariantMap TasksDatabaseTest::profile(const QString &address)
{
    // Only the first matching row is read; an address with no profile yields an empty map.
    const sql::RecordSet row =
        m_databases.userProfiles().select(u"SELECT * FROM UserProfiles WHERE EMailAddress = ?"_s, {address});
    QVariantMap columns;
    if (!row.eof()) {
        for (const QString &column : row.columns())
            columns.insert(column, row.field(column));
    }
    return columns;
}

int TasksDatabaseTest::profileCount(const QString &address)
{
    // Returns the number of rows for the address rather than just whether one exists.
    return int(m_databases.userProfiles().count(u"SELECT COUNT(*) FROM UserProfiles WHERE EMailAddress = ?"_s,
                                                {address}));
}

QList<QueuedReply> TasksDatabaseTest::queue()
{
    QList<QueuedReply> rows;
    // Returns the queued command mails in insertion order.
    for (sql::RecordSet row = m_databases.mailArchive().select(
             u"SELECT Identifier,RawMessage,AdditionDate FROM CommandMails ORDER BY rowid"_s);
         !row.eof(); row.next())
        rows.append({row.field(u"Identifier"_s), row.field(u"RawMessage"_s), row.field(u"AdditionDate"_s)});
    return rows;
}

QString TasksDatabaseTest::logText() const
{
    // Reads log file 0; if it cannot be opened, the result is an empty string rather than a
    // failure.
    QFile file(MyLog::logFilePath(0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace zelt::test
