#pragma once

#include <QString>

// The command-mail data: one QVariantMap per fetched mail, filled by the recognition and read by the
// tasks and the remote-management engine. The flags count by the presence of their key only.
namespace zelt::remote::key {

inline const QString Subject = QStringLiteral("Subject");         // the decoded subject
inline const QString CommandMail = QStringLiteral("CommandMail"); // the kind, one of zelt::remote::kind
inline const QString Recipient = QStringLiteral("Recipient");     // the address the command concerns
inline const QString MailingList = QStringLiteral("MailingList"); // absent for returned and unknown mails
inline const QString Language = QStringLiteral("Language");       // the language of any answer
inline const QString CreateNewUserProfileFlag = QStringLiteral("CreateNewUserProfileFlag");
// "ProfileData1" to "ProfileData9": the non-empty fields of a subscription's profile tail.
inline QString profileData(int field)
{
    return QStringLiteral("ProfileData") + QString::number(field);
}
inline const QString ErrorFlag = QStringLiteral("ErrorFlag");
inline const QString UnsafeErrorFlag = QStringLiteral("UnsafeErrorFlag");
inline const QString ErrorMessage = QStringLiteral("ErrorMessage"); // each text followed by "\n"

} // namespace zelt::remote::key

// The values of "CommandMail".
namespace zelt::remote::kind {

inline const QString RequestSubscription = QStringLiteral("RequestSubscription");
inline const QString RequestRemoval1 = QStringLiteral("RequestRemoval1"); // sent by the subscriber
inline const QString RequestRemoval2 = QStringLiteral("RequestRemoval2"); // sent through a removal link
inline const QString OptInRequest = QStringLiteral("OptInRequest");
inline const QString OptOutRequest = QStringLiteral("OptOutRequest");
inline const QString ReturnedMail = QStringLiteral("ReturnedMail");
inline const QString UnknownMail = QStringLiteral("UnknownMail");

} // namespace zelt::remote::kind

// The counters of a remote-management run in its hand-over dictionary: integers the engine sets to 0 at
// the start of a run; the recognition raises exactly one of the first six per mail it lets pass, and
// SecurityAlerts once per refused mail.
namespace zelt::remote::counter {

inline const QString RequestSubscriptions = QStringLiteral("CommandMailsRequestSubscriptions");
inline const QString RequestRemovals = QStringLiteral("CommandMailsRequestRemovals");
inline const QString OptInRequests = QStringLiteral("CommandMailsOptInRequests");
inline const QString OptOutRequests = QStringLiteral("CommandMailsOptOutRequests");
inline const QString ReturnedMessages = QStringLiteral("CommandMailsReturnedMessages");
inline const QString UnknownMessages = QStringLiteral("CommandMailsUnknownMessages");
inline const QString SecurityAlerts = QStringLiteral("SecurityAlerts");

} // namespace zelt::remote::counter
