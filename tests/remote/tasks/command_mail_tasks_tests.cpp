/*
 * Exercises the four command-mail tasks against the databases of TasksDatabaseTest: subscription
 * and removal requests, and opt-in and opt-out confirmations. Each test seeds lists, languages and
 * profiles through the fixture helpers and commits them. It then calls a task with data shaped
 * like a parsed command mail and a fixed time, and reads back the stored profile, the CommandMails
 * queue and the reply message. The table test pins how each task rewrites the SubscribedLists
 * string and which system mail it queues. The other tests cover letter case, new profiles,
 * confirmation tokens, copy recipients, language fallback, uncommitted writes and a failed select,
 * all through the shared m_databases and counter set m_run.
 */
#include "tasks_fixture.h"

#include "message_headers.h"
#include "mail/confirmation_token.h"
#include "platform/app_state.h"
#include "platform/mail/message_builder.h"
#include "platform/regex.h"
#include "remote/command_mail_data.h"
#include "remote/tasks/command_mail_tasks.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using RemoteManagement::CommandMailTaskResult;
using zelt::platform::mail::OutgoingMessage;
namespace key = zelt::remote::key;

namespace zelt::test {
namespace {

// The time every task receives; entries, UpdateDate and the queue's AdditionDate are all expected
// in this same text form.
const QString kStamp = u"2024-03-05 08:15:00"_s;
const QString kAnna = u"anna@example.org"_s;
// A subject no task writes; finding it on the reply afterwards shows the task left the reply
// unchanged.
const QString kUntouched = u"the engine's own message"_s;

QDateTime stampTime()
{
    // Parsed with the same format kStamp is written in, so writing the time back must give kStamp
    // again.
    return QDateTime::fromString(kStamp, u"yyyy-MM-dd HH:mm:ss"_s);
}

using Task = CommandMailTaskResult (*)(const QVariantMap &, OutgoingMessage &, storage::DatabaseSet &,
                                       platform::SharedDictionary &, const QDateTime &, QString *);

// The least data a task needs: Anna's address plus a list and a language that callers may
// override.
QVariantMap commandData(const QString &list = u"News"_s, const QString &language = u"English"_s)
{
    return {{key::Recipient, kAnna}, {key::MailingList, list}, {key::Language, language}};
}

// Starts each reply with the kUntouched subject so any write by a task can be seen.
OutgoingMessage untouchedReply()
{
    OutgoingMessage message;
    message.setSubject(kUntouched.toUtf8());
    return message;
}

// One command on one profile: the entries before and after and the system mail queued (by its English
// subject for the list), or none.
struct TaskCase
{
    const char *name;
    Task task;
    // The list's three flags, passed to addList in this order; confirmOptInWelcomeFlagLowerCase
    // shows the welcome flag is read without regard to letter case.
    QString sendWelcomeMail;
    QString sendGoodbyeMail;
    QString requireOptOut;
    // SubscribedLists before and after the task, as "label,state,time" entries each ending in '|';
    // a null QString stands for no entries.
    QString before;
    QString after;
    // Empty where no mail may be queued.
    QString replySubject;
    // The default lets most rows leave the list out; only subscribeLabelOnlyInsideDate names
    // another.
    QString list = u"News"_s;
};

void PrintTo(const TaskCase &row, std::ostream *out)
{
    *out << row.name;
}

// The subjects expected for list News in English, compared with the queued mail's subject.
const QString kOptIn = u"Please confirm your subscription to News"_s;
const QString kWelcome = u"Welcome to News"_s;
const QString kOptOut = u"Please confirm your removal from News"_s;
const QString kGoodbye = u"Goodbye from News"_s;
// Short names keep the flag columns of the table narrow.
const QString T = u"TRUE"_s;
const QString F = u"FALSE"_s;

// A label matches only as a whole entry label: "MyNews" and "Newsletter" are never touched for
// "News", and a list "10" seen only inside a date is appended. Of twin entries, only the first
// changes. Subscription and opt-out removal rewrite the entry in place with the new time. Plain
// removal and opt-out confirmation delete it, and opt-in confirmation turns it to OK. A reply is
// still queued where no entry matched.
const TaskCase kTaskCases[] = {
    // Subscription: the list's entry becomes OPTIN in its place, or is appended; the request is always
    // queued.
    {"subscribeReplacesOkInPlace", RemoteManagement::CommandMailTaskRequestSubscription, F, F, F,
     u"Sports,OK,2024-02-01 09:00:00|News,OK,2024-01-01 10:00:00|"_s,
     u"Sports,OK,2024-02-01 09:00:00|News,OPTIN,2024-03-05 08:15:00|"_s, kOptIn},
    {"subscribeAppendsBesideLongerLabel", RemoteManagement::CommandMailTaskRequestSubscription, F, F, F,
     u"Newsletter,OK,2024-01-01 10:00:00|"_s,
     u"Newsletter,OK,2024-01-01 10:00:00|News,OPTIN,2024-03-05 08:15:00|"_s, kOptIn},
    {"subscribeAppendsBesideLabelEndingAlike", RemoteManagement::CommandMailTaskRequestSubscription, F, F, F,
     u"MyNews,OK,2024-01-01 10:00:00|"_s, u"MyNews,OK,2024-01-01 10:00:00|News,OPTIN,2024-03-05 08:15:00|"_s,
     kOptIn},
    {"subscribeLabelOnlyInsideDate", RemoteManagement::CommandMailTaskRequestSubscription, F, F, F,
     u"Sports,OK,2024-01-10 10:00:00|"_s, u"Sports,OK,2024-01-10 10:00:00|10,OPTIN,2024-03-05 08:15:00|"_s,
     u"Please confirm your subscription to 10"_s, u"10"_s},
    {"subscribeRestartsPendingOptIn", RemoteManagement::CommandMailTaskRequestSubscription, F, F, F,
     u"News,OPTIN,2024-03-01 07:00:00|"_s, u"News,OPTIN,2024-03-05 08:15:00|"_s, kOptIn},
    {"subscribeOverridesPendingRemoval", RemoteManagement::CommandMailTaskRequestSubscription, F, F, F,
     u"News,OPTOUT,2024-03-01 07:00:00|"_s, u"News,OPTIN,2024-03-05 08:15:00|"_s, kOptIn},
    {"subscribeEmptyProfile", RemoteManagement::CommandMailTaskRequestSubscription, F, F, F, QString(),
     u"News,OPTIN,2024-03-05 08:15:00|"_s, kOptIn},

    // Removal without opt-out: the first entry goes; goodbye only when the list asks for it.
    {"removeWithGoodbye", RemoteManagement::CommandMailTaskRequestRemoval, F, T, F,
     u"News,OK,2024-01-01 10:00:00|Sports,OK,2024-02-01 09:00:00|"_s, u"Sports,OK,2024-02-01 09:00:00|"_s,
     kGoodbye},
    {"removeLastEntryWithoutGoodbye", RemoteManagement::CommandMailTaskRequestRemoval, F, F, F,
     u"News,OK,2024-01-01 10:00:00|"_s, QString(), QString()},
    {"removeOnlyFirstOfTwinEntries", RemoteManagement::CommandMailTaskRequestRemoval, F, F, F,
     u"News,OK,2024-01-01 10:00:00|News,OK,2024-01-02 10:00:00|"_s, u"News,OK,2024-01-02 10:00:00|"_s,
     QString()},
    {"removeLeavesLabelEndingAlike", RemoteManagement::CommandMailTaskRequestRemoval, F, T, F,
     u"MyNews,OK,2024-01-01 10:00:00|"_s, u"MyNews,OK,2024-01-01 10:00:00|"_s, kGoodbye},
    // Removal with opt-out: the entry becomes OPTOUT in its place and the request is queued, goodbye or not.
    {"removalPendsOptOut", RemoteManagement::CommandMailTaskRequestRemoval, F, T, T,
     u"Sports,OK,2024-02-01 09:00:00|News,OK,2024-01-01 10:00:00|"_s,
     u"Sports,OK,2024-02-01 09:00:00|News,OPTOUT,2024-03-05 08:15:00|"_s, kOptOut},
    {"removalRestartsPendingOptOut", RemoteManagement::CommandMailTaskRequestRemoval, F, F, T,
     u"News,OPTOUT,2024-03-01 07:00:00|"_s, u"News,OPTOUT,2024-03-05 08:15:00|"_s, kOptOut},
    {"removalOfUnconfirmedSubscription", RemoteManagement::CommandMailTaskRequestRemoval, F, F, T,
     u"News,OPTIN,2024-03-01 07:00:00|"_s, u"News,OPTOUT,2024-03-05 08:15:00|"_s, kOptOut},
    {"removalWithoutEntryStillAnswered", RemoteManagement::CommandMailTaskRequestRemoval, F, F, T,
     u"Sports,OK,2024-02-01 09:00:00|"_s, u"Sports,OK,2024-02-01 09:00:00|"_s, kOptOut},

    // Opt-in confirmation: the first entry becomes OK; welcome only when the list asks for it.
    {"confirmOptInWithWelcome", RemoteManagement::CommandMailTaskOptInRequest, T, F, F,
     u"Sports,OK,2024-02-01 09:00:00|News,OPTIN,2024-03-01 07:00:00|"_s,
     u"Sports,OK,2024-02-01 09:00:00|News,OK,2024-03-05 08:15:00|"_s, kWelcome},
    {"confirmOptInWithoutWelcome", RemoteManagement::CommandMailTaskOptInRequest, F, T, T,
     u"News,OPTIN,2024-03-01 07:00:00|"_s, u"News,OK,2024-03-05 08:15:00|"_s, QString()},
    {"confirmOptInWelcomeFlagEmpty", RemoteManagement::CommandMailTaskOptInRequest, QString(), T, T,
     u"News,OPTIN,2024-03-01 07:00:00|"_s, u"News,OK,2024-03-05 08:15:00|"_s, QString()},
    {"confirmOptInWelcomeFlagLowerCase", RemoteManagement::CommandMailTaskOptInRequest, u"true"_s, F, F,
     u"News,OPTIN,2024-03-01 07:00:00|"_s, u"News,OK,2024-03-05 08:15:00|"_s, kWelcome},
    {"confirmOptInLeavesLabelEndingAlike", RemoteManagement::CommandMailTaskOptInRequest, F, F, F,
     u"MyNews,OPTIN,2024-03-01 06:00:00|News,OPTIN,2024-03-01 07:00:00|"_s,
     u"MyNews,OPTIN,2024-03-01 06:00:00|News,OK,2024-03-05 08:15:00|"_s, QString()},
    {"confirmOptInChangesFirstOfTwinEntries", RemoteManagement::CommandMailTaskOptInRequest, F, F, F,
     u"News,OPTOUT,2024-02-01 09:00:00|News,OPTIN,2024-03-01 07:00:00|"_s,
     u"News,OK,2024-03-05 08:15:00|News,OPTIN,2024-03-01 07:00:00|"_s, QString()},
    {"confirmOptInWithoutEntry", RemoteManagement::CommandMailTaskOptInRequest, T, F, F,
     u"Sports,OK,2024-02-01 09:00:00|"_s, u"Sports,OK,2024-02-01 09:00:00|"_s, kWelcome},

    // Opt-out confirmation: the first entry goes, whatever RequireOptOut says now.
    {"confirmOptOutWithGoodbye", RemoteManagement::CommandMailTaskOptOutRequest, T, T, F,
     u"Sports,OK,2024-02-01 09:00:00|News,OPTOUT,2024-03-05 08:15:00|"_s, u"Sports,OK,2024-02-01 09:00:00|"_s,
     kGoodbye},
    {"confirmOptOutWithoutGoodbye", RemoteManagement::CommandMailTaskOptOutRequest, T, F, T,
     u"News,OPTOUT,2024-03-05 08:15:00|"_s, QString(), QString()},
    {"confirmOptOutLeavesLabelEndingAlike", RemoteManagement::CommandMailTaskOptOutRequest, F, T, T,
     u"MyNews,OPTOUT,2024-03-05 08:15:00|"_s, u"MyNews,OPTOUT,2024-03-05 08:15:00|"_s, kGoodbye},
};

class TaskTableTest : public TasksDatabaseTest, public ::testing::WithParamInterface<TaskCase>
{
};

TEST_P(TaskTableTest, rewritesTheEntryAndQueuesTheDueReply)
{
    const TaskCase &row = GetParam();
    // Everything is seeded and committed before the call, so the task's own writes are the only
    // open ones.
    addList(row.list, row.sendWelcomeMail, row.sendGoodbyeMail, row.requireOptOut);
    addProfile(kAnna, row.before);
    commitAll();
    // Read before the call so every column the task must leave alone can be compared whole.
    const QVariantMap before = profile(kAnna);

    OutgoingMessage reply = untouchedReply();
    QString error;
    // ASSERT, since the checks below mean nothing if the task failed; the error text is printed to
    // show why.
    ASSERT_EQ(row.task(commandData(row.list), reply, m_databases, m_run, stampTime(), &error),
              CommandMailTaskResult::Done)
        << error.toStdString();

    // Only SubscribedLists and UpdateDate may change, and UpdateDate takes the stamp even where
    // the list string stays as it was, as in removeLeavesLabelEndingAlike.
    QVariantMap expected = before;
    expected[u"SubscribedLists"_s] = row.after;
    expected[u"UpdateDate"_s] = kStamp;
    EXPECT_EQ(profile(kAnna), expected);
    // The task updates the existing row and never adds a second one for the address.
    EXPECT_EQ(profileCount(kAnna), 1);

    const QList<QueuedReply> queued = queue();
    // No mail due: nothing is queued and the reply keeps the subject set above.
    if (row.replySubject.isEmpty()) {
        EXPECT_TRUE(queued.isEmpty());
        EXPECT_EQ(reply.subject(), kUntouched.toUtf8());
        return;
    }
    ASSERT_EQ(queued.size(), 1);
    const QueuedReply &row0 = queued.first();
    // The queued row carries the stamp, a non-empty identifier that is also the reply's
    // X-MailerIDTag header, and the reply's exact source text.
    EXPECT_EQ(row0.additionDate, kStamp);
    EXPECT_FALSE(row0.identifier.isEmpty());
    EXPECT_EQ(reply.headerValue(u"X-MailerIDTag"_s), row0.identifier);
    EXPECT_EQ(reply.source(), row0.rawMessage.toUtf8());
    // The Message-ID found in the stored text, checked against the zelt.example domain, must be
    // the reply's own.
    EXPECT_EQ(expectDateAndMessageId(row0.rawMessage.toUtf8(), "zelt.example"), reply.messageId());

    // From here the mail is checked as parsed back from the queued text, not as held in memory.
    const ReadBack mail = readBack(row0.rawMessage.toUtf8());
    EXPECT_EQ(mail.subject, row.replySubject);
    // In this setup the mail goes to Anna alone, with no Cc.
    EXPECT_EQ(mail.all(u"To"_s), QStringList{kAnna});
    EXPECT_TRUE(mail.all(u"Cc"_s).isEmpty());
    EXPECT_EQ(mail.header(u"X-MailerIDTag"_s), row0.identifier);
    // Plain UTF-8 text only, with a greeting built from Anna's stored profile fields.
    EXPECT_EQ(mail.header(u"Content-Type"_s), u"text/plain; charset=UTF-8"_s);
    EXPECT_TRUE(mail.content.plainBody.startsWith(u"Hello Ms Anna Berg,"_s))
        << mail.content.plainBody.toStdString();
    EXPECT_FALSE(mail.content.hasHtmlBody);
}

// Each row of kTaskCases becomes one test named after the row.
INSTANTIATE_TEST_SUITE_P(Tasks, TaskTableTest, ::testing::ValuesIn(kTaskCases),
                         [](const ::testing::TestParamInfo<TaskCase> &info) {
                             return std::string(info.param.name);
                         });

using CommandMailTasksTest = TasksDatabaseTest;

// A command names its subscriber's profile whatever the letter case the address is spelled in: that
// profile is rewritten, no other appears, and the reply reads its fields.
TEST_F(CommandMailTasksTest, theRecipientFindsItsProfileLetterCaseAside)
{
    addList(u"News"_s, T, F, F);
    addProfile(kAnna, u"News,OPTIN,2024-03-01 07:00:00|"_s);
    commitAll();
    QVariantMap data = commandData();
    // The address is spelled in a different letter case than the stored profile.
    data.insert(key::Recipient, u"Anna@Example.ORG"_s);
    OutgoingMessage reply = untouchedReply();
    QString error;
    ASSERT_EQ(RemoteManagement::CommandMailTaskOptInRequest(data, reply, m_databases, m_run, stampTime(), &error),
              CommandMailTaskResult::Done)
        << error.toStdString();
    // The stored profile, found despite the other spelling, is the one rewritten.
    EXPECT_EQ(profile(kAnna).value(u"SubscribedLists"_s), u"News,OK,2024-03-05 08:15:00|"_s);
    // Counting every row shows no second profile was created for the other spelling.
    EXPECT_EQ(m_databases.userProfiles().count(u"SELECT COUNT(*) FROM UserProfiles"_s), 1);
    const QList<QueuedReply> queued = queue();
    ASSERT_EQ(queued.size(), 1);
    const ReadBack mail = readBack(queued.first().rawMessage.toUtf8());
    EXPECT_EQ(mail.subject, kWelcome);
    // The greeting reads the fields of the profile that was found.
    EXPECT_TRUE(mail.content.plainBody.startsWith(u"Hello Ms Anna Berg,"_s)) << mail.content.plainBody.toStdString();
}

TEST_F(CommandMailTasksTest, newProfileTakesTheProfileTail)
{
    addList(u"News"_s, F, F, F);
    // A second language whose text shows up in subject and body, so the reply can be seen to
    // follow the request's language.
    addLanguage(u"Deutsch"_s, u"Bitte bestätigen"_s);
    commitAll();
    // The tail fields in order: Salutation, FirstName, LastName, then CustomField1 to
    // CustomField6.
    struct Case
    {
        QString address;
        QStringList tail;
        QStringList stored; // the tail as stored, when it differs
    } cases[] = {
        {u"new@example.org"_s,
         {u"Herr"_s, u"Jörg"_s, u"Weiß"_s, u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s, u"c6"_s},
         {}},
        {u"bare@example.org"_s, {}, {}},
        // Tabs, line ends and control characters from the mail would break the fields of an export, and
        // non-characters and lone surrogate halves would make its XML layout unreadable.
        {u"odd@example.org"_s,
         {u"a\tb"_s, u"Jo\r\nEve"_s, u"x\u0001y\u007F"_s, u"c\u2028d"_s, u"<b>&amp;</b>"_s,
          u"e\uFFFEf\uFFFFg"_s, QString(QChar(0xD800)) + u"h"_s, u"i"_s + QString(QChar(0xDC00)), u"j😀"_s},
         {u"a b"_s, u"Jo  Eve"_s, u"x y "_s, u"c d"_s, u"<b>&amp;</b>"_s, u"e f g"_s, u" h"_s, u"i "_s,
          u"j😀"_s}},
    };
    // In the odd case each tab, control character, U+2028, non-character or lone surrogate becomes
    // one blank ("Jo\r\nEve" gives two), while markup and a valid surrogate pair such as the emoji
    // stay.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // CreateNewUserProfileFlag lets the task create the profile the address does not have yet.
        QVariantMap data{{key::Recipient, c.address},
                         {key::MailingList, u"News"_s},
                         {key::Language, u"Deutsch"_s},
                         {key::CreateNewUserProfileFlag, true}};
        // Field numbers start at 1; a case with fewer fields leaves the rest out of the data
        // entirely.
        for (int field = 1; field <= c.tail.size(); ++field)
            data.insert(key::profileData(field), c.tail.at(field - 1));
        OutgoingMessage reply;
        ASSERT_EQ(RemoteManagement::CommandMailTaskRequestSubscription(data, reply, m_databases, m_run,
                                                                       stampTime()),
                  CommandMailTaskResult::Done);

        // Gives the expected stored field, or an empty string for one the mail did not carry, so
        // "bare" expects all nine empty.
        const auto tail = [&c](int field) {
            const QStringList &stored = c.stored.isEmpty() ? c.tail : c.stored;
            return field <= stored.size() ? stored.at(field - 1) : QString();
        };
        // The whole new row: status OK, deliverability "100" as text, and both dates set to the
        // stamp.
        const QVariantMap expected{
            {u"EMailAddress"_s, c.address},
            {u"Salutation"_s, tail(1)},
            {u"FirstName"_s, tail(2)},
            {u"LastName"_s, tail(3)},
            {u"CustomField1"_s, tail(4)},
            {u"CustomField2"_s, tail(5)},
            {u"CustomField3"_s, tail(6)},
            {u"CustomField4"_s, tail(7)},
            {u"CustomField5"_s, tail(8)},
            {u"CustomField6"_s, tail(9)},
            {u"SubscribedLists"_s, u"News,OPTIN,2024-03-05 08:15:00|"_s},
            {u"Language"_s, u"Deutsch"_s},
            {u"ProfileStatus"_s, u"OK"_s},
            {u"Deliverability"_s, u"100"_s},
            {u"AdditionDate"_s, kStamp},
            {u"UpdateDate"_s, kStamp},
        };
        EXPECT_EQ(profile(c.address), expected);

        // The reply is in the request's language and already reads the new profile.
        const ReadBack mail = readBack(reply.source());
        // Built from the language's text, "OptIn" and the list label.
        EXPECT_EQ(mail.subject, u"Bitte bestätigen OptIn News"_s);
        // The body holds the first name just stored, so the reply was built after the profile row
        // was written.
        EXPECT_TRUE(mail.content.plainBody.startsWith(u"Bitte bestätigen "_s + tail(2) + u": OptIn"_s))
            << mail.content.plainBody.toStdString();
    }
    // Each of the three subscriptions queued its confirmation request.
    EXPECT_EQ(queue().size(), 3);
}

// The confirmation request links to a subject whose token belongs to the entry the task has just written,
// so the reply is built after the profile change.
TEST_F(CommandMailTasksTest, confirmationRequestCarriesTheTokenOfTheNewEntry)
{
    // With RequireOptOut on, both tasks answer with a confirmation request.
    addList(u"News"_s, F, F, u"TRUE"_s);
    addProfile(kAnna, u"News,OK,2024-01-01 10:00:00|"_s);
    commitAll();
    const struct
    {
        Task task;
        const char *action;
    } cases[] = {
        {RemoteManagement::CommandMailTaskRequestSubscription, zelt::mail::kOptInConfirmationAction},
        {RemoteManagement::CommandMailTaskRequestRemoval, zelt::mail::kOptOutConfirmationAction},
    };
    // Captures the hex token from the body's "Token:*...*" field.
    const platform::Regex token(u"Token:\\*([0-9a-f]+)\\*"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Puts the same OK entry back before each case, since the first case rewrites it.
        ASSERT_TRUE(m_databases.userProfiles().execute(u"UPDATE UserProfiles SET SubscribedLists = ?"_s,
                                                       {u"News,OK,2024-01-01 10:00:00|"_s}));
        OutgoingMessage reply;
        // The error pointer is null here, and the call must still succeed.
        ASSERT_EQ(c.task(commandData(), reply, m_databases, m_run, stampTime(), nullptr),
                  CommandMailTaskResult::Done);
        const ReadBack mail = readBack(reply.source());
        const platform::RegexMatch found = token.match(mail.content.plainBody);
        ASSERT_TRUE(found.hasMatch()) << mail.content.plainBody.toStdString();
        const QString action = QLatin1StringView(c.action);
        EXPECT_TRUE(mail.content.plainBody.contains(u"Action:*"_s + action))
            << mail.content.plainBody.toStdString();
        // The token verifies against the entry time just written...
        EXPECT_TRUE(zelt::mail::verifyConfirmationToken(kAnna, u"News"_s, action, kStamp, found.captured(1)));
        // ...and not against the entry's earlier time, so it was derived from the rewritten entry.
        EXPECT_FALSE(zelt::mail::verifyConfirmationToken(kAnna, u"News"_s, action, u"2024-01-01 10:00:00"_s,
                                                         found.captured(1)));
    }
}

TEST_F(CommandMailTasksTest, copyRecipientFollowsForwardAllMails)
{
    // The welcome flag is on, so every confirmation queues a mail whose Cc can be read.
    addList(u"News"_s, T, T, F);
    addProfile(kAnna, u"News,OPTIN,2024-03-01 07:00:00|"_s);
    commitAll();
    const struct
    {
        QVariant forward;
        QString copies;
        QStringList cc;
    } cases[] = {
        {false, u"copies@zelt.example"_s, {}},
        {true, u"copies@zelt.example"_s, {u"copies@zelt.example"_s}},
        {u"True"_s, u"copies@zelt.example"_s, {u"copies@zelt.example"_s}}, // as a stored setting reads back
        {true, QString(), {}},                                             // a copy to nobody is no copy
    };
    // The string "True" counts like true, and an empty copies recipient gives no Cc even with
    // forwarding on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.forward.toString().toStdString() + " " + c.copies.toStdString());
        // Both settings are written on every case so none carries over.
        App::ConfigDetails().set(u"ForwardAllMails"_s, c.forward);
        App::ConfigDetails().set(u"CopiesOfCommandMailRepliesRecipient"_s, c.copies);
        OutgoingMessage reply;
        ASSERT_EQ(RemoteManagement::CommandMailTaskOptInRequest(commandData(), reply, m_databases, m_run,
                                                                stampTime(), nullptr),
                  CommandMailTaskResult::Done);
        // The latest queued mail belongs to this case; earlier cases' mails stay in the queue.
        const ReadBack mail = readBack(queue().last().rawMessage.toUtf8());
        EXPECT_EQ(mail.all(u"To"_s), QStringList{kAnna});
        EXPECT_EQ(mail.all(u"Cc"_s), c.cc);
        // The in-memory reply lists the same Cc as the stored text.
        EXPECT_EQ(reply.ccRecipients(), c.cc);
    }
    // One queued mail per case.
    EXPECT_EQ(queue().size(), 4);
}

TEST_F(CommandMailTasksTest, replyLanguageFallsBackToTheDefault)
{
    // The goodbye flag is on, so each removal queues a goodbye when a language can be found.
    addList(u"News"_s, F, T, F);
    addLanguage(u"Deutsch"_s, u"Auf Wiedersehen"_s);
    commitAll();
    const struct
    {
        QString language;
        bool englishIsDefault;
        QString subject; // empty: no reply
    } cases[] = {
        {u"Deutsch"_s, true, u"Auf Wiedersehen Goodbye News"_s},
        {u"Klingon"_s, true, kGoodbye},
        {QString(), true, kGoodbye},
        {u"Klingon"_s, false, QString()},
    };
    // Deutsch uses its own text. An unknown or empty language falls back to English while English
    // is the default. With no default, nothing is sent.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // Sets whether English is the default for this case and commits it before the task reads
        // it.
        ASSERT_TRUE(m_databases.mailingLanguages().execute(
            u"UPDATE Languages SET DefaultLanguage = ? WHERE Label = ?"_s,
            {c.englishIsDefault ? T : F, u"English"_s}));
        ASSERT_TRUE(m_databases.mailingLanguages().commit());
        // The profile is made again for each case with the case's language, since the previous
        // removal emptied its entries.
        ASSERT_TRUE(m_databases.userProfiles().execute(u"DELETE FROM UserProfiles"_s));
        addProfile(kAnna, u"News,OK,2024-01-01 10:00:00|"_s, c.language);
        // Clears the queue so each case sees only its own mail.
        ASSERT_TRUE(m_databases.mailArchive().execute(u"DELETE FROM CommandMails"_s));

        OutgoingMessage reply = untouchedReply();
        ASSERT_EQ(RemoteManagement::CommandMailTaskRequestRemoval(commandData(u"News"_s, c.language), reply,
                                                                  m_databases, m_run, stampTime(), nullptr),
                  CommandMailTaskResult::Done);
        // The profile change stands either way.
        EXPECT_EQ(profile(kAnna).value(u"SubscribedLists"_s), QString());
        if (c.subject.isEmpty()) {
            EXPECT_TRUE(queue().isEmpty());
            EXPECT_EQ(reply.subject(), kUntouched.toUtf8());
            // Without a usable language, the reply step logs a warning naming the language.
            EXPECT_TRUE(logText().contains(
                u"| Warning | RemoteManagement.CommandMailQueueReply: the language \"Klingon\""_s))
                << logText().toStdString();
        } else {
            ASSERT_EQ(queue().size(), 1);
            EXPECT_EQ(readBack(queue().first().rawMessage.toUtf8()).subject, c.subject);
        }
    }
}

// The tasks leave their writes in the open transactions; a later mail of the same run sees them, and the
// engine's rollback takes them all back.
TEST_F(CommandMailTasksTest, writesWaitForTheEnginesCommit)
{
    addList(u"News"_s, T, F, F);
    commitAll();
    QVariantMap data = commandData();
    // Anna has no profile yet, so the subscription creates it.
    data.insert(key::CreateNewUserProfileFlag, true);
    OutgoingMessage reply;
    ASSERT_EQ(
        RemoteManagement::CommandMailTaskRequestSubscription(data, reply, m_databases, m_run, stampTime()),
        CommandMailTaskResult::Done);
    // Ninety seconds later gives the 08:16:30 expected in the confirmed entry.
    const QDateTime later = stampTime().addSecs(90);
    ASSERT_EQ(RemoteManagement::CommandMailTaskOptInRequest(commandData(), reply, m_databases, m_run, later),
              CommandMailTaskResult::Done);
    // The confirmation found the first task's uncommitted OPTIN entry and turned it to OK with the
    // later time.
    EXPECT_EQ(profile(kAnna).value(u"SubscribedLists"_s), u"News,OK,2024-03-05 08:16:30|"_s);
    EXPECT_EQ(queue().size(), 2);
    // Neither task committed, so both connections still hold open transactions.
    EXPECT_TRUE(m_databases.userProfiles().inTransaction());
    EXPECT_TRUE(m_databases.mailArchive().inTransaction());

    // Rolling back both removes the new profile and both queued mails.
    ASSERT_TRUE(m_databases.userProfiles().rollback());
    ASSERT_TRUE(m_databases.mailArchive().rollback());
    EXPECT_TRUE(profile(kAnna).isEmpty());
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(CommandMailTasksTest, failedSelectIsReportedAndLeavesTheReplyAlone)
{
    addList(u"News"_s, T, T, F);
    addProfile(kAnna, u"News,OK,2024-01-01 10:00:00|"_s);
    commitAll();
    // With the Lists table gone, each task's read of the list fails.
    ASSERT_TRUE(m_databases.mailingLists().execute(u"DROP TABLE Lists"_s));
    ASSERT_TRUE(m_databases.mailingLists().commit());

    for (Task task :
         {RemoteManagement::CommandMailTaskRequestRemoval, RemoteManagement::CommandMailTaskOptInRequest,
          RemoteManagement::CommandMailTaskOptOutRequest}) {
        OutgoingMessage reply = untouchedReply();
        QString error;
        // Each of these tasks must report DatabaseError and fill in the error text.
        EXPECT_EQ(task(commandData(), reply, m_databases, m_run, stampTime(), &error),
                  CommandMailTaskResult::DatabaseError);
        // The text starts with the SQLite message for the missing table.
        EXPECT_TRUE(error.startsWith(u"DB engine error... 1: no such table: Lists"_s)) << error.toStdString();
        // A failing task leaves the reply as it was.
        EXPECT_EQ(reply.subject(), kUntouched.toUtf8());
    }
    // No task queued a mail or changed Anna's entry.
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(profile(kAnna).value(u"SubscribedLists"_s), u"News,OK,2024-01-01 10:00:00|"_s);
}

} // namespace
} // namespace zelt::test
