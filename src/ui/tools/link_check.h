#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

// The link check: one GET per link over HTTP or HTTPS, one after another, with certificate and
// host-name checks, redirects not followed and no retries, and the rule that turns a reply into a
// result. Nothing here touches a widget.
namespace zelt::tools {

// What a reply looked like: its status code and whether a body came back (a failed connection, a
// time-out, a failed TLS handshake or a reply without content has none).
struct LinkReply
{
    int status = 0;
    bool hasBody = false;
};

// The link-check rule. With a body: 2xx and 3xx are Okay, every other code is Error, each with its
// code; without a body the link timed out. The result is the display text ("Okay (200)", "Error
// (404)", "Timeout"), one line end and the flag word ("TRUE", "FALSE", "TIMEOUT").
QString linkCheckResult(const LinkReply &reply);
// The two parts of a result, split at its last white-space character: display text and flag word.
QPair<QString, QString> splitLinkCheckResult(const QString &result);

// "http://" in front of an entry that starts with neither "http://" nor "https://" (letter case ignored).
QString withScheme(const QString &link);

// Fetches one link and reports how its reply looked. At most maxBody bytes of a body are read. Blocks
// the calling thread (never the GUI thread: workers only) until the reply ends, timeoutMs pass without
// progress, or stop becomes true.
LinkReply fetchLink(const QString &url, int timeoutMs, qint64 maxBody = 64 * 1024,
                    const std::atomic<bool> *stop = nullptr);

// One check of a list of links, shared between its worker thread and the window's poller. The worker
// writes every result before it sets finished (release), the poller reads the results only after it has
// seen finished (acquire); the mutex guards the result list as well.
class LinkCheckRun
{
public:
    explicit LinkCheckRun(QStringList links) : m_links(std::move(links)) {}

    // The worker's body: the scheme step, then the plain links in order, then the secure links.
    void run();

    // Per-link time-out without progress (10 s) and the most of a body read (64 KiB).
    int timeoutMs = 10000;
    qint64 maxBodyBytes = 64 * 1024;
    // How one link is fetched (fetchLink; tests put in their own).
    using Fetch = std::function<LinkReply(const QString &url, int timeoutMs, qint64 maxBody,
                                          const std::atomic<bool> *stop)>;
    Fetch fetch = fetchLink;

    // The links after the scheme step (complete once finished()).
    QStringList links() const;
    // One entry per distinct link in the order first checked: the link and its result.
    QList<QPair<QString, QString>> results() const;
    bool finished() const { return m_finished.load(std::memory_order_acquire); }

    // Asks the worker to stop at the next chance; a stopped run never reports finished.
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }

private:
    void store(const QString &link, const QString &result);

    mutable std::mutex m_mutex;
    QStringList m_links;
    QList<QPair<QString, QString>> m_results;
    QHash<QString, qsizetype> m_resultIndex;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stop{false};
};

} // namespace zelt::tools
