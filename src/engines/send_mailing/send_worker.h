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
    // How often the journal of answered messages is folded while sending: into the scores each time, into
    // the archive row when that row is due (see RecipientJournalFold::Scope::WhileSending).
    int foldIntervalMs = 1000;
    // The folder whose files every message carries; empty: Workspace/ActiveMailing/Attachments.
    QString attachmentsFolder;
    // The latest remote-management run's dictionary, for the command tag "<.FoundErrors>"; may be null.
    std::shared_ptr<const platform::SharedDictionary> remoteManagementCommunication;
};

// The send worker, WMain.ThreadSendMailing_Run: carries one run from its dictionary to an end code, on the
// calling thread (the engine's worker thread), with database connections of its own. It chooses the
// recipients (and writes the pending column of a new mailing, or of a resumed one whose first run ended
// before its recipients were stored: they are chosen as for a new one), loads the attachments once,
// writes the four counters and status 110, then sends one message per recipient over one SMTP connection
// and turns every outcome into the socket events' bookkeeping: the counters and "SMTPStatus" in the
// dictionary and, for a mailing with an archive row, one journal row per answered message, committed
// before the next message goes out. Two helper threads with connections of their own keep the sender's
// path short: one builds each message a few recipients ahead through Mails.CreateMailMessage, one folds
// the journal into the archive row and the recipients' scores every foldIntervalMs. At the end the worker
// folds what is left, gives the row its counters and its status ("PAUSED" while recipients are pending,
// else "OK") and writes the end code: 89 with "SMTPStatus" 30 when every message was answered (99 instead
// when a cancel came first), 93 on a database error, 94 on a connection failure, 99 when stopped by a
// cancel request. It stops between messages, or within one, when the run's stop flag is set (a message
// whose data went out whole still has its answer awaited and recorded), and never touches a widget.
void runSendWorker(SendMailingRun &run, const SendWorkerOptions &options);

} // namespace zelt::engines::send_mailing
