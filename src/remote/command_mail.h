#pragma once

#include <QString>
#include <QVariantMap>

namespace zelt::platform {
class SharedDictionary;
namespace mail {
struct MailContent;
}
} // namespace zelt::platform
namespace zelt::storage {
class DatabaseSet;
}

// Command-mail recognition and checks: one fetched mail becomes its command-mail data (keys in
// remote/command_mail_data.h), tested against the databases and the security checks. Runs on the
// remote-management engine's thread with that thread's own database set; it only reads tables.
namespace RemoteManagement {

// What the engine does with a mail after the recognition.
enum class CommandMailVerdict
{
    // The mail may be acted on as the data say (an error notification when "ErrorFlag" is present,
    // the kind's task otherwise; nothing for an unknown mail).
    Accepted,
    // The security checks refused the mail: no task, no answer; "SecurityAlerts" has been raised.
    Refused,
    // A select failed; the data are incomplete and nothing was counted for the mail. The engine handles
    // it like its own database error (roll back, keep the mails on the server). The reason, "DB engine
    // error... <code>: <message>", is in *databaseError.
    DatabaseError,
};

// Decodes the subject of message, classifies the mail, runs the branch of its kind (which fills data,
// checks it against the databases, runs the security checks and raises one counter of run) and makes
// sure the data name a language. data should be empty; run is the engine's hand-over dictionary. A mail
// whose subject cannot be decoded is an unknown mail.
CommandMailVerdict CommandMailGetData(const zelt::platform::mail::MailContent &message, QVariantMap &data,
                                      zelt::storage::DatabaseSet &databases,
                                      zelt::platform::SharedDictionary &run,
                                      QString *databaseError = nullptr);

// The gate of every kind: refuses (and counts in "SecurityAlerts") a mail whose "Recipient" is at a
// declined domain, has a blocked profile or is one of the system's own addresses, a command for
// another address than the sender's, and an opt-in or opt-out confirmation without the valid token of
// its pending entry. data must hold "Recipient", "CommandMail" and "Subject" (and "MailingList" for a
// confirmation).
CommandMailVerdict CommandMailSecurityChecks(const zelt::platform::mail::MailContent &message,
                                             const QVariantMap &data, zelt::storage::DatabaseSet &databases,
                                             zelt::platform::SharedDictionary &run,
                                             QString *databaseError = nullptr);

} // namespace RemoteManagement
