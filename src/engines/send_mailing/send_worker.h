#pragma once

#include "platform/shared_dictionary.h"

#include <QString>

#include <memory>

namespace zelt::engines::send_mailing {

class SendMailingRun;

// What a run of the worker takes beyond its hand-over dictionary.
struct SendWorkerOptions
{
    // Time-outs of the SMTP connection.
    int connectTimeoutMs = 30000;
    int ioTimeoutMs = 60000;
    // How often, at the longest, the journal of answered messages is folded into the archive row.
    int foldIntervalMs = 1000;
    // The folder whose files every message carries; empty: Workspace/ActiveMailing/Attachments.
    QString attachmentsFolder;
    // The latest remote-management run's dictionary, for the command tag "<.FoundErrors>"; may be null.
    std::shared_ptr<const platform::SharedDictionary> remoteManagementCommunication;
};

// The send worker, WMain.ThreadSendMailing_Run: carries one run from its dictionary to an end code, on the
// calling thread (the engine's worker thread), with database connections of its own. It chooses the
// recipients (and writes a new mailing's pending column), loads the attachments once, writes the four
// counters and status 110, then builds each message when it is sent and sends it over one SMTP
// connection, turning every outcome into the socket events' bookkeeping: the counters and "SMTPStatus"
// in the dictionary and, for a mailing with an archive row, one journal row per answered message,
// committed before the next message goes out and folded into the archive row (with the recipients'
// deliverability) at least every foldIntervalMs and at the end. It stops between messages, or within
// one, when the run's stop flag is set. It never touches a widget. The end code it writes: 89 with
// "SMTPStatus" 30 when every message was answered (99 instead when a cancel came first), 93 on a database
// error, 94 on a connection failure, 99 when stopped by a cancel request.
void runSendWorker(SendMailingRun &run, const SendWorkerOptions &options);

} // namespace zelt::engines::send_mailing
