#pragma once

#include <QString>

#include <atomic>

namespace zelt::platform {
class SharedDictionary;
}

// The settings window's two mail jobs, run on a worker thread of the window with the copies of the
// window's fields in a hand-over dictionary. Both reach the servers through the mail adapter with the
// servers built by the engines' own rule (mail_servers.h), so a check tests what the engines use. Each
// job writes its statuses into the dictionary for the window's poller, honours the stop flag between
// and during its calls (a stopped job cuts its connection without QUIT, writes no status and logs
// nothing), and drops the password from the dictionary when it ends. Log lines never carry a password.
namespace zelt::engines {

// The connection check. "ServerType" "POP": logs in with the POP copies; "POPStatus" 10 once logged in
// (then QUIT), -1 on any failure with an Error line. "ServerType" "SMTP": sends one test mail from
// "SystemMailAccountAddress" to it (and to "AdminEMailAddress" when not empty) with the subject
// "SMTP connection check - ignore this mail", the program's X-Mailer and body as the plain text;
// "SMTPStatus" 10 when the server answered, 20 when it accepted the mail, 30 only once it answered QUIT
// (a clean close), -1 on a refusal (QUIT included, logged with the server's reply) or a failed connection
// (logged as the network error followed by the transport's reason: an untrusted certificate, a wrong
// host name ...). A connection that closes (code 102), also at QUIT, changes nothing: the window abandons
// the check in time. A -1 is never replaced by a later status. A password held back because the server
// offers no encryption is also logged as a shown Error, as the engines do, for either server.
void runConnectionCheck(platform::SharedDictionary &communication, const std::atomic_bool &stop,
                        const QString &body);

// The clean-up of the system mailbox: "Status" 100 while it connects and logs in ("POPStatus" 10
// once in), then 110 with "InboxTotalMessages" and "InboxMessagesLeft" from STAT; it deletes from the
// highest number down to 1, one DELE outstanding, each confirmed deletion stored as
// "LastMessageIDDeleted" and counted off "InboxMessagesLeft". After the last one it says QUIT, which
// commits the deletions, and only a confirmed QUIT gives "Status" 89. A refused login, DELE or QUIT, a
// dropped line or a lost network gives 94 (the refusals with an Error line, a password held back for
// want of encryption also with a shown one); the stop flag gives 99.
// Anything but 89 leaves the mailbox as it was.
void runMailboxCleanup(platform::SharedDictionary &communication, const std::atomic_bool &stop);

} // namespace zelt::engines
