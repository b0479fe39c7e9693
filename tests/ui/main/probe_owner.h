#pragma once

#include "platform/mail/smtp_server.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

// Handler owners for the tests: each handler records its call.
class ProbeOwner : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

    Q_INVOKABLE void Probe_Action() { calls.append(QStringLiteral("Probe_Action")); }
    Q_INVOKABLE void OnBox_Action() { calls.append(QStringLiteral("OnBox_Action")); }
    // Not the signature of a CellClick handler.
    Q_INVOKABLE void Wrong_CellClick() {}
};

// Handlers of background members: a Run handler that waits until the test lets it go, and mail
// events that keep what they were handed.
class MemberProbe : public QObject
{
    Q_OBJECT

public:
    QSemaphore release;
    QThread *runThread = nullptr;

    QByteArray sentSource;
    int errorCode = 0;
    QString errorText;
    QByteArray topLines;
    int topNumber = 0;

    Q_INVOKABLE void Probe_Run()
    {
        runThread = QThread::currentThread();
        release.acquire();
    }
    Q_INVOKABLE void Smtp_MessageSent(const zelt::platform::mail::SmtpMessage &message)
    {
        sentSource = message.source;
    }
    Q_INVOKABLE void Smtp_ServerError(int code, const QString &text,
                                      const zelt::platform::mail::SmtpMessage &message)
    {
        errorCode = code;
        errorText = text;
        sentSource = message.source;
    }
    Q_INVOKABLE bool Smtp_SendProgress(int, int) { return true; }
    Q_INVOKABLE void Pop3_TopLinesRetrieved(int number, const QByteArray &message)
    {
        topNumber = number;
        topLines = message;
    }
};
