#include "engines/remote_management/mailbox_reader.h"

#include "platform/mail/pop3_client.h"

#include <QCryptographicHash>

#include <algorithm>
#include <optional>

namespace zelt::engines::remote_management {
namespace {

// How far the reader may run ahead of the worker: enough to keep both busy, little enough that the
// waiting mails (a TOP keeps at most a MiB) stay a few MiB.
constexpr size_t kMostWaitingMails = 32;
constexpr qsizetype kMostWaitingBytes = 4 * 1024 * 1024;
// With a server that takes pipelined commands, the TOP and DELE of this many mails beyond the one being
// read are on their way before its replies are read, so the server works while the replies travel and are
// taken apart. Their replies wait in the connection, not in memory.
constexpr int kMailsRequestedAhead = 8;

QString mailDigest(const QByteArray &raw)
{
    return QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex());
}

} // namespace

MailboxReader::MailboxReader(platform::mail::Pop3Client &pop3) : m_pop3(pop3) {}

MailboxReader::~MailboxReader()
{
    stop();
}

void MailboxReader::start(int count)
{
    m_thread = std::thread([this, count] { read(count); });
}

void MailboxReader::read(int count)
{
    const bool pipelining = m_pop3.pipelining();
    int requested = 0;
    for (int number = 1; number <= count; ++number) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] {
                return m_halted || m_ready.empty() ||
                       (m_ready.size() < kMostWaitingMails && m_readyBytes < kMostWaitingBytes);
            });
            if (m_halted)
                break;
        }
        ReadMail mail;
        mail.number = number;
        std::optional<QByteArray> top;
        bool marked = false;
        if (pipelining) {
            bool asked = true;
            for (const int last = std::min(count, number + kMailsRequestedAhead); asked && requested < last;) {
                ++requested;
                asked = m_pop3.requestTop(requested, 50) && m_pop3.requestDele(requested);
            }
            top = asked ? m_pop3.topReply() : std::nullopt;
            marked = top && m_pop3.deleReply();
        } else {
            top = m_pop3.top(number, 50);
            marked = top && m_pop3.dele(number);
        }
        if (marked) {
            mail.digest = mailDigest(*top);
            mail.content = platform::mail::MailReader::read(*top);
            mail.bytes = top->size();
        } else {
            mail.failed = true;
        }
        std::lock_guard lock(m_mutex);
        m_readyBytes += mail.bytes;
        m_ready.push_back(std::move(mail));
        m_changed.notify_all();
        if (m_ready.back().failed)
            break;
    }
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
}

bool MailboxReader::next(ReadMail *mail)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
    if (m_ready.empty())
        return false;
    *mail = std::move(m_ready.front());
    m_ready.pop_front();
    m_readyBytes -= mail->bytes;
    m_changed.notify_all();
    return true;
}

void MailboxReader::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_halted = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace zelt::engines::remote_management
