#pragma once

#include <functional>

namespace zelt::storage {
class DatabaseSet;
}

namespace zelt::engines::remote_management {

class RemoteManagementRun;

// What a run of the worker takes beyond its run record.
struct RemoteManagementOptions
{
    // Time-outs of both mail connections. A server that neither answers nor moves data for ioTimeoutMs
    // ends the run with 94, so no wait of a run can hang.
    int connectTimeoutMs = 30000;
    int ioTimeoutMs = 60000;
    // How often, at the longest, the journal of answered messages of a scheduled mailing is folded into
    // its archive row.
    int foldIntervalMs = 1000;
    // For tests: called right before the intake commits the reply queue, to make that commit fail.
    std::function<void(storage::DatabaseSet &)> beforeReplyQueueCommit;
};

// The worker of a remote-management run, WMain.ThreadRemoteManagement_Run: carries one run from its
// start to an end status, on the calling thread, with database connections and mail connections of its
// own; it never touches a widget. Its stages, each writing its status into the run record:
// - 100: the intake. Logs into the system mailbox over POP3, fetches the head and first 50 lines of
//   every mail (TOP n 50), has each mail recognised and checked and carries out its command or queues its
//   error notification, marks it for deletion; after the last mail commits the profiles together with a
//   hand-over of what the intake did (storage: IntakeHandOver), then the archive (reply queue), sends
//   QUIT, which deletes the marked mails, and only then lowers the deliverability of the subscribers
//   named in returned mails and clears the hand-over in one commit. When a step after the first commit
//   fails, the next run queues the replies the hand-over holds and the queue lacks, and only deletes
//   the mails already handled: no change is lost and no reply goes out twice. The intake is all or nothing:
//   when it ends with 93, 94 or 99 its writes are rolled back and the session ends without QUIT (after RSET
//   on a database error), so the mails stay on the server.
// - 150: when ScheduledRedidazaStatus is on, the daily generation of scheduled mailings (when more than a
//   day has passed since the last one) and the collection of the scheduled mailings waiting "PAUSED".
// - 200, 201: every reply of the reply queue is sent as stored; an accepted one leaves the queue, a
//   refused one stays for the next run unless it is older than the validity period
//   (RemoteListActionAuthenticationPeriod), then it is deleted as expired. Replies and scheduled
//   mailings go through the same SMTP sender as the mailings: a server whose replies are out of step
//   with the commands ends the run with 94, and a message whose answer is in doubt is not booked.
// - 250, 251: the waiting scheduled mailings, the last collected first: each is marked "ACTIVE", its
//   attachments unpacked into Workspace/ActiveMailing/Attachments and encoded once, and one message per
//   pending or failed recipient is built when it is sent; every answer is journalled and committed
//   before the end of the next message's data goes out, and folded into the archive row (with the
//   recipients' deliverability) at least every foldIntervalMs and at the end; the row then becomes
//   "OK", or "PAUSED" while recipients are pending. The answers are also counted over all the run's
//   scheduled mailings, so that its ending can tell refusals apart.
// - 89 with "SMTPStatus" 30 when all is sent; 93 on a database error (logged and shown), 94 on a
//   network or mail-server failure (logged), 99 when the user cancelled ("UserCancellationRequest" or
//   the run's stop flag).
// The run's ending (statistics dates, clean-ups, the archive row of the mailing under way) belongs to
// the poller.
void runRemoteManagementWorker(RemoteManagementRun &run, const RemoteManagementOptions &options);

} // namespace zelt::engines::remote_management
