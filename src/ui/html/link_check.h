#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace zelt::ui::html {

// The check of one address: one GET on the GUI thread's event loop, no redirect followed, the shared
// TLS rules (a certificate failure is no answer), 10 s without data ends it, at most 64 KiB of body
// read. Only http and https addresses are requested; anything else is no answer.
class LinkCheck : public QObject
{
    Q_OBJECT

public:
    enum class Verdict
    {
        Running,
        Success,  // an answer with body: 2xx or 3xx
        Failure,  // an answer with body: 4xx or 5xx
        Timeout,  // no answer, or one without body
        NoResult, // an answer with body and any other status
    };

    explicit LinkCheck(QObject *parent = nullptr);
    ~LinkCheck() override;

    // Starts a check of url, aborting the one still running.
    void start(const QString &url);
    // Running until the check has ended; Timeout before any check.
    Verdict verdict() const { return m_verdict; }
    bool isRunning() const { return m_verdict == Verdict::Running; }

    // The verdict of an answer: its status code (0 when none came) and whether it had a body.
    static Verdict classify(int status, bool hasBody);

    static constexpr int kTimeoutMs = 10000;
    static constexpr qint64 kBodyLimit = 64 * 1024;

signals:
    void ended();

private:
    void readAvailable();
    void read();
    void finish();

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    qint64 m_bodySize = 0;
    Verdict m_verdict = Verdict::Timeout;
};

// A small busy indicator: a turning arc while visible.
class ProgressWheel : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressWheel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_turn;
    int m_angle = 0;
};

} // namespace zelt::ui::html
