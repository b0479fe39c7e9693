/*
 * Checks one web address and draws a busy indicator. start drops any older reply, then either
 * schedules an immediate Timeout for an address that is not http or https, or sends a GET. While
 * the GET runs, read drains at most kBodyLimit bytes and only counts them. When the reply
 * finishes, or once the limit is reached, finish turns the reply's status and that count into a
 * verdict through classify and emits ended. ProgressWheel moves its arc on every 80 ms tick while
 * it is shown.
 */
#include "ui/html/link_check.h"

#include "platform/http_tls.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace zelt::ui::html {

LinkCheck::LinkCheck(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

LinkCheck::~LinkCheck()
{
    // The reply is disconnected before the abort. Without that, the finished signal that the abort
    // raises would run finish on an object that is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// The first digit of the decimal code decides. For example, 301 gives "301", which starts with
// '3', so Success; 404 gives Failure; 100 gives NoResult. A reply with no body, or a status of 0
// or less, gives Timeout, even for 200.
LinkCheck::Verdict LinkCheck::classify(int status, bool hasBody)
{
    if (!hasBody || status <= 0)
        return Verdict::Timeout;
    const QString code = QString::number(status);
    if (code.startsWith(QLatin1Char('2')) || code.startsWith(QLatin1Char('3')))
        return Verdict::Success;
    if (code.startsWith(QLatin1Char('4')) || code.startsWith(QLatin1Char('5')))
        return Verdict::Failure;
    return Verdict::NoResult;
}

void LinkCheck::start(const QString &url)
{
    if (m_reply) {
        QNetworkReply *older = m_reply;
        // Disconnecting before the abort keeps the older reply's finished signal from setting the
        // verdict of the new check.
        older->disconnect(this);
        older->abort();
        older->deleteLater();
    }
    m_bodySize = 0;
    m_verdict = Verdict::Running;

    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Nothing but the web is asked: a local or unknown scheme is no answer.
        QTimer::singleShot(0, this, [this] {
            if (m_verdict == Verdict::Running && !m_reply) {
                m_verdict = Verdict::Timeout;
                emit ended();
            }
        });
        return;
    }
    QNetworkRequest request(address);
    // With no redirect followed, a 3xx answer is itself classified, as Success.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A transfer that stays silent for kTimeoutMs fails with an error that finish counts as no
    // answer.
    request.setTransferTimeout(kTimeoutMs);
    platform::applyHttpTls(request);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &LinkCheck::read);
    connect(m_reply, &QNetworkReply::finished, this, &LinkCheck::finish);
}

void LinkCheck::readAvailable()
{
    // Only the size matters; the body itself is dropped as it arrives.
    if (m_reply && m_bodySize < kBodyLimit)
        m_bodySize += m_reply->read(kBodyLimit - m_bodySize).size();
}

void LinkCheck::read()
{
    readAvailable();
    // Reaching the limit ends the check at once, without waiting for the rest of the body.
    if (m_reply && m_bodySize >= kBodyLimit)
        finish();
}

void LinkCheck::finish()
{
    QNetworkReply *reply = m_reply;
    // There is nothing to do when no request is outstanding, for instance after read has already
    // ended it at the body limit.
    if (!reply)
        return;
    readAvailable();
    m_reply = nullptr;
    reply->disconnect(this);
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A transfer cut off by the time-out is no answer, whatever had arrived before.
    const bool timedOut =
        error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
    // A time-out or a missing status is passed as 0, so the verdict is Timeout.
    m_verdict = classify(timedOut || !status.isValid() ? 0 : status.toInt(), m_bodySize > 0);
    // A reply that was ended early at the body limit is still running. It is aborted after the
    // disconnect, so its finished signal does not come back here.
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
    emit ended();
}

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent), m_turn(new QTimer(this))
{
    m_turn->setInterval(80);
    connect(m_turn, &QTimer::timeout, this, [this] {
        // Each tick adds 30 degrees, so one full turn takes 12 ticks, about 0.96 s.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(96, 96, 96), 2));
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt measures angles in sixteenths of a degree, and a negative start turns the arc clockwise
    // as m_angle grows. The arc always covers 270 degrees, leaving a gap of a quarter circle.
    painter.drawArc(circle, -m_angle * 16, 270 * 16);
}

void ProgressWheel::showEvent(QShowEvent *)
{
    // The timer runs only while the wheel is visible, so a hidden wheel costs no repaints.
    m_turn->start();
}

void ProgressWheel::hideEvent(QHideEvent *)
{
    m_turn->stop();
}

} // namespace zelt::ui::html
