#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace zelt::platform {
class SharedDictionary;
namespace mail {
class OutgoingMessage;
}
} // namespace zelt::platform
namespace zelt::storage {
class DatabaseSet;
}

// The command-mail tasks: what a recognised command does to the subscriber's profile, and the reply it
// queues in table CommandMails. They run on the remote-management engine's thread with that thread's
// own database set, after the recognition accepted the mail without "ErrorFlag". They commit nothing:
// the engine commits the profiles and archive connections once after the last mail of its run, or rolls
// both back, so every write here stays in the open transactions until then.
//
// Every task takes the command-mail data (keys in remote/command_mail_data.h; read only), the engine's
// reply message (replaced only when a reply is queued, left untouched otherwise), the database set, the
// run's hand-over dictionary (read for "<.FoundErrors>" when a reply is built) and the task time stamp:
// the one moment that dates the entry written, UpdateDate (and AdditionDate of a new profile) and the
// queue row. Subscription entries are changed through storage::SubscriptionList, on the exact label.
namespace RemoteManagement {

// The system mails of a language: each is a subject and a body column of table Languages.
enum class SystemMail
{
    OptInConfirmation, // OptInSubject, OptInMessageBody
    Welcome,           // WelcomeSubject, WelcomeMessageBody
    OptOutConfirmation,
    Goodbye,
    ErrorNotification,
};

enum class CommandMailTaskResult
{
    // The profile was changed as the command asks, and the reply queued when one is due.
    Done,
    // A select failed or the reply could not be built. What was written before stays in the open
    // transactions; *databaseError holds "DB engine error... <code>: <message>". The engine handles it
    // like its own database error at the end of the intake (roll back, keep the mails on the server).
    DatabaseError,
};

// The subject and the body column of a system mail.
QString systemMailSubjectColumn(SystemMail mail);
QString systemMailBodyColumn(SystemMail mail);

// The reply step shared by the tasks and the engine's error notification: reads the texts of mail in
// the language data["Language"] (the default language's when that label names no row), builds the
// message for data["Recipient"] with the command-tag contents of data["MailingList"] (empty when absent),
// adds CopiesOfCommandMailRepliesRecipient as Cc while ForwardAllMails is on, puts it into reply and
// inserts the CommandMails row (Identifier = its "X-MailerIDTag", RawMessage = its source, AdditionDate
// = queuedAt). When no language row and no default language exist, nothing is queued, reply stays as
// it was and a warning is logged.
CommandMailTaskResult
CommandMailQueueReply(SystemMail mail, const QVariantMap &data, const QDateTime &queuedAt,
                      zelt::platform::mail::OutgoingMessage &reply, zelt::storage::DatabaseSet &databases,
                      zelt::platform::SharedDictionary &run, QString *databaseError = nullptr);

// "RequestSubscription": a new profile (when "CreateNewUserProfileFlag" is present) from "ProfileData1"
// to "ProfileData9" with the single entry list,OPTIN,timeStamp; otherwise the profile's entry of the
// list becomes OPTIN dated timeStamp in its place, or is appended. Always queues the opt-in
// confirmation request.
CommandMailTaskResult CommandMailTaskRequestSubscription(const QVariantMap &data,
                                                         zelt::platform::mail::OutgoingMessage &reply,
                                                         zelt::storage::DatabaseSet &databases,
                                                         zelt::platform::SharedDictionary &run,
                                                         const QDateTime &timeStamp,
                                                         QString *databaseError = nullptr);

// "RequestRemoval1" and "RequestRemoval2": with the list's RequireOptOut "TRUE" the list's first entry
// becomes OPTOUT dated timeStamp and the opt-out confirmation request is queued; otherwise that entry
// is removed and the goodbye mail queued when SendGoodbyeMail is "TRUE".
CommandMailTaskResult
CommandMailTaskRequestRemoval(const QVariantMap &data, zelt::platform::mail::OutgoingMessage &reply,
                              zelt::storage::DatabaseSet &databases, zelt::platform::SharedDictionary &run,
                              const QDateTime &timeStamp, QString *databaseError = nullptr);

// "OptInRequest": the list's first entry becomes OK dated timeStamp; the welcome mail is queued when
// the list's SendWelcomeMail is "TRUE".
CommandMailTaskResult
CommandMailTaskOptInRequest(const QVariantMap &data, zelt::platform::mail::OutgoingMessage &reply,
                            zelt::storage::DatabaseSet &databases, zelt::platform::SharedDictionary &run,
                            const QDateTime &timeStamp, QString *databaseError = nullptr);

// "OptOutRequest": the list's first entry is removed; the goodbye mail is queued when the list's
// SendGoodbyeMail is "TRUE" (RequireOptOut is not consulted).
CommandMailTaskResult
CommandMailTaskOptOutRequest(const QVariantMap &data, zelt::platform::mail::OutgoingMessage &reply,
                             zelt::storage::DatabaseSet &databases, zelt::platform::SharedDictionary &run,
                             const QDateTime &timeStamp, QString *databaseError = nullptr);

} // namespace RemoteManagement
