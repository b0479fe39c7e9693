#pragma once

// Internal to the remote-management worker: the mailbox read on a thread of its own while the worker
// carries out the mails already read.

#include "platform/mail/mail_reader.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zelt::platform::mail {
class Pop3Client;
}

namespace zelt::engines::remote_management {

// One mail as read from the mailbox, ahead of its handling.
struct ReadMail
{
    int number = 0;
    // The digest that tells the mail apart from the others of the mailbox.
    QString digest;
    platform::mail::MailContent content;
    // The size of what was read.
    qsizetype bytes = 0;
    // The TOP or the DELE of this mail failed: the client holds the reason and the session is over.
    bool failed = false;
};

// Reads mails 1 to count of a logged-in session in mailbox order, each with "TOP n 50" and then "DELE n"
// (every fetched mail leaves the mailbox), the same outcome as reading and handling the mails one after
// the other; only QUIT, which the worker alone sends once the intake is committed, makes the deletions
// real. A few mails wait read at most, so memory stays bounded however large the mailbox is. With a
// server that takes pipelined commands, the requests for the next few mails go out before the replies
// to the earlier ones are read; stopped early, the reader may leave replies unread in the client.
//
// The client belongs to the reader's thread from start() until stop() returns; then it is the caller's
// again. The client's stop flag still cuts off the call under way.
class MailboxReader
{
public:
    explicit MailboxReader(platform::mail::Pop3Client &pop3);
    // Stops like stop().
    ~MailboxReader();
    MailboxReader(const MailboxReader &) = delete;
    MailboxReader &operator=(const MailboxReader &) = delete;

    void start(int count);
    // The next mail in mailbox order, waiting for it; false after the last mail or a failed one.
    bool next(ReadMail *mail);
    // Lets the call under way end (the stop flag of the client may cut it off), reads nothing more and
    // waits for the thread.
    void stop();

private:
    void read(int count);

    platform::mail::Pop3Client &m_pop3;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ReadMail> m_ready;
    qsizetype m_readyBytes = 0;
    bool m_done = false;    // the reader has read its last mail or failed
    bool m_halted = false;  // stop() asked the reader to read no more
};

} // namespace zelt::engines::remote_management
