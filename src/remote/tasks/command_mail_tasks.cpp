#include "remote/tasks/command_mail_tasks.h"

#include "mail/message.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/mail/message_builder.h"
#include "platform/shared_dictionary.h"
#include "remote/command_mail_data.h"
#include "storage/database_set.h"
#include "storage/date_time.h"
#include "storage/mail_address.h"
#include "storage/profile_fields.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"

#include <optional>

namespace RemoteManagement {
namespace {

using zelt::platform::mail::OutgoingMessage;
using zelt::sql::Connection;
using zelt::sql::RecordSet;
using zelt::storage::DatabaseSet;
using zelt::storage::SubscriptionEntry;
using zelt::storage::SubscriptionList;
namespace key = zelt::remote::key;

// True when the connection's last statement failed; the reason goes to *error then.
bool failed(const Connection &connection, QString *error)
{
    if (!connection.hasError())
        return false;
    if (error)
        *error = QStringLiteral("DB engine error... ") + QString::number(connection.errorCode()) +
                 QStringLiteral(": ") + connection.errorMessage();
    return true;
}

// The rows of a select on a connection that only reads here; nothing, with the reason in *error, when
// it fails.
std::optional<RecordSet> select(Connection &connection, const QString &statement, const QVariantList &values,
                                QString *error)
{
    RecordSet rows = connection.select(statement, values);
    if (failed(connection, error))
        return std::nullopt;
    return rows;
}

// Text Booleans of table Lists: "TRUE" in any letter case.
bool isTrueText(const QString &value)
{
    return value.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
}

// The options of a list read by the tasks; all false when the list has no row.
struct ListOptions
{
    bool sendWelcomeMail = false;
    bool sendGoodbyeMail = false;
    bool requireOptOut = false;
};

std::optional<ListOptions> readListOptions(DatabaseSet &databases, const QString &label, QString *error)
{
    const std::optional<RecordSet> rows =
        select(databases.mailingLists(),
               QStringLiteral(
                   "SELECT SendWelcomeMail,SendGoodbyeMail,RequireOptOut FROM Lists WHERE Label = ? LIMIT 1"),
               {label}, error);
    if (!rows)
        return std::nullopt;
    ListOptions options;
    if (!rows->eof()) {
        options.sendWelcomeMail = isTrueText(rows->field(QStringLiteral("SendWelcomeMail")));
        options.sendGoodbyeMail = isTrueText(rows->field(QStringLiteral("SendGoodbyeMail")));
        options.requireOptOut = isTrueText(rows->field(QStringLiteral("RequireOptOut")));
    }
    return options;
}

enum class EntryChange
{
    Subscribe,      // the first entry becomes OPTIN, or one is appended
    Confirm,        // the first entry becomes OK
    RequestRemoval, // the first entry becomes OPTOUT
    Remove,         // the first entry goes
};

void applyChange(SubscriptionList &entries, const QString &label, EntryChange change, const QString &stamp)
{
    switch (change) {
    case EntryChange::Subscribe:
        entries.set(label, zelt::storage::kSubscriptionOptIn, stamp);
        return;
    case EntryChange::Confirm:
    case EntryChange::RequestRemoval:
        // set() would append a missing entry; these commands leave a profile without one as it is.
        if (entries.contains(label))
            entries.set(label,
                        change == EntryChange::Confirm ? zelt::storage::kSubscriptionOk
                                                       : zelt::storage::kSubscriptionOptOut,
                        stamp);
        return;
    case EntryChange::Remove: {
        // Only the first entry goes when a list was entered twice. find() decides which entry is the
        // list's; the first entry spelled exactly like it is that one.
        const std::optional<SubscriptionEntry> first = entries.find(label);
        if (!first)
            return;
        bool removed = false;
        entries.changeEntries([&](SubscriptionEntry &entry) {
            if (removed || entry.label != first->label)
                return zelt::storage::EntryAction::Keep;
            removed = true;
            return zelt::storage::EntryAction::Remove;
        });
        return;
    }
    }
}

// The rewriting step: the profile of the recipient gets the change of its list entry and UpdateDate
// set to the time stamp, also when the list has no entry. A missing profile is left alone: the
// recognition's checks admit these commands only for existing profiles.
bool rewriteEntry(DatabaseSet &databases, const QVariantMap &data, EntryChange change, const QString &stamp,
                  QString *error)
{
    Connection &profiles = databases.userProfiles();
    RecordSet profile =
        profiles.selectForUpdate(QStringLiteral("UserProfiles"), zelt::storage::kProfileByAddress + QStringLiteral(" LIMIT 1"),
                                 {data.value(key::Recipient).toString()});
    if (failed(profiles, error))
        return false;
    if (profile.eof())
        return true;
    SubscriptionList entries = SubscriptionList::parse(profile.field(QStringLiteral("SubscribedLists")));
    applyChange(entries, data.value(key::MailingList).toString(), change, stamp);
    // A failed edit or update stays in the connection's error, which the engine tests after the run.
    profile.edit();
    profile.setField(QStringLiteral("SubscribedLists"), entries.toString());
    profile.setField(QStringLiteral("UpdateDate"), stamp);
    profile.update();
    return true;
}

void insertNewProfile(DatabaseSet &databases, const QVariantMap &data, const QString &stamp)
{
    SubscriptionList entries;
    entries.set(data.value(key::MailingList).toString(), zelt::storage::kSubscriptionOptIn, stamp);
    // The fields come from the mail's text: a tab or control character in them must not reach the store.
    const auto field = [&data](int number) {
        return zelt::storage::singleLineFieldValue(data.value(key::profileData(number)).toString());
    };
    zelt::sql::Record profile{
        {QStringLiteral("EMailAddress"), data.value(key::Recipient).toString()},
        {QStringLiteral("Salutation"), field(1)},
        {QStringLiteral("FirstName"), field(2)},
        {QStringLiteral("LastName"), field(3)},
    };
    for (int custom = 1; custom <= 6; ++custom)
        profile.set(QStringLiteral("CustomField") + QString::number(custom), field(custom + 3));
    profile.set(QStringLiteral("SubscribedLists"), entries.toString());
    profile.set(QStringLiteral("Language"), data.value(key::Language).toString());
    profile.set(QStringLiteral("ProfileStatus"), QStringLiteral("OK"));
    profile.set(QStringLiteral("Deliverability"), QStringLiteral("100"));
    profile.set(QStringLiteral("AdditionDate"), stamp);
    profile.set(QStringLiteral("UpdateDate"), stamp);
    databases.userProfiles().insertRecord(QStringLiteral("UserProfiles"), profile);
}

// What distinguishes the system mails: the subject and body columns of table Languages and the name
// the log gives the mail.
struct SystemMailRow
{
    const char *subjectColumn;
    const char *bodyColumn;
    const char *name;
};

SystemMailRow systemMailRow(SystemMail mail)
{
    switch (mail) {
    case SystemMail::OptInConfirmation:
        return {"OptInSubject", "OptInMessageBody", "opt-in confirmation request"};
    case SystemMail::Welcome:
        return {"WelcomeSubject", "WelcomeMessageBody", "welcome mail"};
    case SystemMail::OptOutConfirmation:
        return {"OptOutSubject", "OptOutMessageBody", "opt-out confirmation request"};
    case SystemMail::Goodbye:
        return {"GoodbyeSubject", "GoodbyeMessageBody", "goodbye mail"};
    case SystemMail::ErrorNotification:
        return {"ErrorNotificationSubject", "ErrorNotificationMessageBody", "error notification"};
    }
    return {nullptr, nullptr, "reply"};
}

// The texts of a system mail: the language's, else the default language's; nothing when neither has a
// row. The columns come from the table above, never from data.
struct MailTexts
{
    QString subject;
    QString body;
};

// False when a select failed; texts stays empty when neither row exists.
bool readTexts(DatabaseSet &databases, SystemMail mail, const QString &language,
               std::optional<MailTexts> &texts, QString *error)
{
    const QString subjectColumn = systemMailSubjectColumn(mail);
    const QString bodyColumn = systemMailBodyColumn(mail);
    const QString columns = QStringLiteral("SELECT ") + subjectColumn + u',' + bodyColumn;
    Connection &languages = databases.mailingLanguages();
    std::optional<RecordSet> rows = select(
        languages, columns + QStringLiteral(" FROM Languages WHERE Label = ? LIMIT 1"), {language}, error);
    if (rows && rows->eof())
        rows = select(languages,
                      columns + QStringLiteral(" FROM Languages WHERE DefaultLanguage = 'TRUE' LIMIT 1"), {},
                      error);
    if (!rows)
        return false;
    if (!rows->eof())
        texts = MailTexts{rows->field(subjectColumn), rows->field(bodyColumn)};
    return true;
}

} // namespace

QString systemMailSubjectColumn(SystemMail mail)
{
    return QString(QLatin1StringView(systemMailRow(mail).subjectColumn));
}

QString systemMailBodyColumn(SystemMail mail)
{
    return QString(QLatin1StringView(systemMailRow(mail).bodyColumn));
}

CommandMailTaskResult CommandMailQueueReply(SystemMail mail, const QVariantMap &data,
                                            const QDateTime &queuedAt, OutgoingMessage &reply,
                                            DatabaseSet &databases, zelt::platform::SharedDictionary &run,
                                            QString *databaseError)
{
    const QString recipient = data.value(key::Recipient).toString();
    const QString language = data.value(key::Language).toString();
    std::optional<MailTexts> texts;
    if (!readTexts(databases, mail, language, texts, databaseError))
        return CommandMailTaskResult::DatabaseError;
    if (!texts) {
        MyLog::AddEntry(QStringLiteral("Warning"),
                        QStringLiteral("RemoteManagement.CommandMailQueueReply: the language \"") + language +
                            QStringLiteral("\" has no texts and there is no default language; the ") +
                            QLatin1StringView(systemMailRow(mail).name) + QStringLiteral(" to ") + recipient +
                            QStringLiteral(" was not queued."),
                        false);
        return CommandMailTaskResult::Done;
    }

    // Built aside, so a failure leaves the engine's message as it was.
    OutgoingMessage built;
    Mails::MessageSources sources;
    sources.userProfiles = &databases.userProfiles();
    sources.mailingLists = &databases.mailingLists();
    sources.remoteManagementCommunication = &run;
    QString buildError;
    if (!Mails::CreateMailMessage(recipient, texts->subject, texts->body, QString(), false,
                                  data.value(key::MailingList).toString(), built, sources, &buildError)) {
        if (databaseError)
            *databaseError = buildError;
        return CommandMailTaskResult::DatabaseError;
    }

    const zelt::platform::SharedDictionary &config = App::ConfigDetails();
    const QString copies = config.text(QStringLiteral("CopiesOfCommandMailRepliesRecipient")).trimmed();
    // An empty copy recipient would make every reply unsendable; a copy to nobody is no copy.
    if (config.boolean(QStringLiteral("ForwardAllMails")) && !copies.isEmpty())
        built.addCcRecipient(copies);

    databases.mailArchive().insertRecord(
        QStringLiteral("CommandMails"),
        {{QStringLiteral("AdditionDate"), zelt::storage::sqlDateTime(queuedAt)},
         {QStringLiteral("Identifier"), built.headerValue(QStringLiteral("X-MailerIDTag"))},
         {QStringLiteral("RawMessage"), QString::fromUtf8(built.source())}});
    reply = built;
    return CommandMailTaskResult::Done;
}

namespace {

// What a command does to an existing profile: the change of its list entry, then the system mail that
// answers it, if any.
struct TaskStep
{
    EntryChange change;
    std::optional<SystemMail> mail;
};

std::optional<SystemMail> mailIf(bool send, SystemMail mail)
{
    return send ? std::optional<SystemMail>(mail) : std::nullopt;
}

// A removal outright: the entry goes, with the goodbye mail when the list sends one.
TaskStep removalStep(const ListOptions &list)
{
    return {EntryChange::Remove, mailIf(list.sendGoodbyeMail, SystemMail::Goodbye)};
}

// The commands whose step depends on the options of their list: reads them, rewrites the entry as the
// chosen step says, then queues its mail.
CommandMailTaskResult carryOutListStep(TaskStep (*chooseStep)(const ListOptions &), const QVariantMap &data,
                                       const QDateTime &timeStamp, OutgoingMessage &reply,
                                       DatabaseSet &databases, zelt::platform::SharedDictionary &run,
                                       QString *databaseError)
{
    const std::optional<ListOptions> options =
        readListOptions(databases, data.value(key::MailingList).toString(), databaseError);
    if (!options)
        return CommandMailTaskResult::DatabaseError;
    const TaskStep step = chooseStep(*options);
    if (!rewriteEntry(databases, data, step.change, zelt::storage::sqlDateTime(timeStamp), databaseError))
        return CommandMailTaskResult::DatabaseError;
    if (!step.mail)
        return CommandMailTaskResult::Done;
    return CommandMailQueueReply(*step.mail, data, timeStamp, reply, databases, run, databaseError);
}

} // namespace

CommandMailTaskResult CommandMailTaskRequestSubscription(const QVariantMap &data, OutgoingMessage &reply,
                                                         DatabaseSet &databases,
                                                         zelt::platform::SharedDictionary &run,
                                                         const QDateTime &timeStamp, QString *databaseError)
{
    const QString stamp = zelt::storage::sqlDateTime(timeStamp);
    // The profile is written first: the reply's command tags (names, the confirmation link with the
    // token of the new entry) read it through the same connection.
    if (data.contains(key::CreateNewUserProfileFlag))
        insertNewProfile(databases, data, stamp);
    else if (!rewriteEntry(databases, data, EntryChange::Subscribe, stamp, databaseError))
        return CommandMailTaskResult::DatabaseError;
    return CommandMailQueueReply(SystemMail::OptInConfirmation, data, timeStamp, reply, databases, run,
                                 databaseError);
}

CommandMailTaskResult CommandMailTaskRequestRemoval(const QVariantMap &data, OutgoingMessage &reply,
                                                    DatabaseSet &databases,
                                                    zelt::platform::SharedDictionary &run,
                                                    const QDateTime &timeStamp, QString *databaseError)
{
    const auto chooseStep = [](const ListOptions &list) {
        // A list that requires opt-out keeps the entry, marked, until the subscriber confirms.
        return list.requireOptOut ? TaskStep{EntryChange::RequestRemoval, SystemMail::OptOutConfirmation}
                                  : removalStep(list);
    };
    return carryOutListStep(chooseStep, data, timeStamp, reply, databases, run, databaseError);
}

CommandMailTaskResult CommandMailTaskOptInRequest(const QVariantMap &data, OutgoingMessage &reply,
                                                  DatabaseSet &databases,
                                                  zelt::platform::SharedDictionary &run,
                                                  const QDateTime &timeStamp, QString *databaseError)
{
    const auto chooseStep = [](const ListOptions &list) {
        return TaskStep{EntryChange::Confirm, mailIf(list.sendWelcomeMail, SystemMail::Welcome)};
    };
    return carryOutListStep(chooseStep, data, timeStamp, reply, databases, run, databaseError);
}

CommandMailTaskResult CommandMailTaskOptOutRequest(const QVariantMap &data, OutgoingMessage &reply,
                                                   DatabaseSet &databases,
                                                   zelt::platform::SharedDictionary &run,
                                                   const QDateTime &timeStamp, QString *databaseError)
{
    return carryOutListStep(removalStep, data, timeStamp, reply, databases, run, databaseError);
}

} // namespace RemoteManagement
