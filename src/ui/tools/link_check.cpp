/*
 * Turns links into results by fetching each one once and reducing its reply to a display text and
 * a flag word. LinkCheckRun::run is the worker side: under the mutex it adds schemes to the stored
 * links, then fetches plain HTTP links before HTTPS ones through the replaceable fetch function,
 * and records each result through store. The poller's links() and results() reads take the same
 * mutex. fetchLink runs its own event loop on the calling thread, reads at most maxBody bytes and
 * gives up when the reply ends, times out or the shared stop flag is raised.
 */
#include "ui/tools/link_check.h"

#include "platform/http_tls.h"
#include "texts/say1.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace zelt::tools {

namespace {

const QString kLineEnd = QStringLiteral("\n");

bool startsWithNoCase(const QString &text, const char *prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

QString linkCheckResult(const LinkReply &reply)
{
    // No body means Timeout whatever the status, so a 404 reply with an empty body reports
    // Timeout, not Error.
    if (!reply.hasBody)
        return Say1::Timeout() + kLineEnd + QStringLiteral("TIMEOUT");
    const QString code = QString::number(reply.status);
    // Redirects are not followed, so a 3xx reply lands here: status 301 with a body gives "Okay
    // (301)" and TRUE.
    if (reply.status >= 200 && reply.status < 400)
        return Say1::Okay() + QStringLiteral(" (") + code + QStringLiteral(")") + kLineEnd + QStringLiteral("TRUE");
    return Say1::Error() + QStringLiteral(" (") + code + QStringLiteral(")") + kLineEnd + QStringLiteral("FALSE");
}

QPair<QString, QString> splitLinkCheckResult(const QString &result)
{
    // Scans back from the end for the last white-space character; for "Okay (200)\nTRUE" it stops
    // at the line end, giving "Okay (200)" and "TRUE". Text without white space comes back whole
    // with an empty flag word.
    qsizetype at = result.size() - 1;
    while (at >= 0 && !result.at(at).isSpace())
        --at;
    if (at < 0)
        return {result, QString()};
    return {result.left(at), result.mid(at + 1)};
}

QString withScheme(const QString &link)
{
    if (startsWithNoCase(link, "http://") || startsWithNoCase(link, "https://"))
        return link;
    return QStringLiteral("http://") + link;
}

LinkReply fetchLink(const QString &url, int timeoutMs, qint64 maxBody, const std::atomic<bool> *stop)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // With manual redirects a 3xx reply's own status is the result, not its target's.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    platform::applyHttpTls(request);
    QNetworkReply *reply = manager.get(request);

    qint64 received = 0;
    QEventLoop loop;
    // Each read asks for at most the bytes still allowed, so received never passes maxBody;
    // reaching it aborts the reply, which ends the loop through finished.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray piece = reply->read(maxBody - received);
        received += piece.size();
        if (received >= maxBody)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer stopWatch;
    if (stop) {
        // An atomic flag emits no signal, so it is polled every 50 ms; aborting ends the loop.
        QObject::connect(&stopWatch, &QTimer::timeout, &loop, [&] {
            if (stop->load())
                reply->abort();
        });
        stopWatch.start(50);
    }
    // Runs the loop only while the reply is open, because finished is emitted once and a loop
    // started after it would never quit.
    if (!reply->isFinished())
        loop.exec();
    // What remains buffered after the end counts as received too.
    if (received < maxBody)
        received += reply->read(maxBody - received).size();

    LinkReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A stopped fetch never counts as having a body, whatever arrived before the stop.
    result.hasBody = received > 0 && result.status > 0 && !(stop && stop->load());
    delete reply;
    return result;
}

void LinkCheckRun::run()
{
    QStringList plain;
    QStringList secure;
    {
        std::lock_guard lock(m_mutex);
        for (QString &link : m_links)
            link = withScheme(link);
        for (const QString &link : std::as_const(m_links))
            (startsWithNoCase(link, "http://") ? plain : secure).append(link);
    }
    for (const QStringList *list : {&plain, &secure}) {
        for (const QString &link : *list) {
            // Stop is checked before and after each fetch, so an aborted fetch's reply is never
            // stored, and returning here skips setting finished.
            if (stopRequested())
                return;
            const LinkReply reply = fetch(link, timeoutMs, maxBodyBytes, &m_stop);
            if (stopRequested())
                return;
            store(link, linkCheckResult(reply));
        }
    }
    // Pairs with the acquire in finished(): a poller that sees true also sees every stored result.
    m_finished.store(true, std::memory_order_release);
}

QStringList LinkCheckRun::links() const
{
    std::lock_guard lock(m_mutex);
    return m_links;
}

QList<QPair<QString, QString>> LinkCheckRun::results() const
{
    std::lock_guard lock(m_mutex);
    return m_results;
}

void LinkCheckRun::store(const QString &link, const QString &result)
{
    std::lock_guard lock(m_mutex);
    // A link met again overwrites its earlier result and keeps its first position; m_resultIndex
    // maps each link to its slot in m_results.
    const auto known = m_resultIndex.constFind(link);
    if (known != m_resultIndex.constEnd()) {
        m_results[*known].second = result;
        return;
    }
    m_resultIndex.insert(link, m_results.size());
    m_results.append({link, result});
}

} // namespace zelt::tools
