#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace zelt::platform::mail {

// Receives the debug transcript of a mail session, one line at a time, in the form
// "C: <client line>" / "S: <server line>". Lines reach the sink already redacted:
// passwords, APOP digests and SASL exchanges never appear. Called on the thread that
// runs the client.
class TranscriptSink
{
public:
    virtual ~TranscriptSink() = default;
    // One transcript line, without a line end.
    virtual void addLine(const QString &line) = 0;
};

// Keeps every line in memory; for tests and for showing a connection check's dialogue.
class TranscriptCollector final : public TranscriptSink
{
public:
    void addLine(const QString &line) override { m_lines.append(line); }
    // The lines received so far, oldest first.
    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};

// Writes each line to the "zelt.mail.transcript" logging category (info level).
class TranscriptLogSink final : public TranscriptSink
{
public:
    void addLine(const QString &line) override;
};

// Turns raw protocol traffic (as curl's debug callback reports it) into redacted
// transcript lines for a sink. Commands and replies may arrive in pieces; only whole
// lines are passed on. Message contents are reported as a size note, never in full.
class TranscriptRecorder
{
public:
    // sink may be null: then nothing is recorded.
    explicit TranscriptRecorder(TranscriptSink *sink) : m_sink(sink) {}
    ~TranscriptRecorder() { flush(); }
    TranscriptRecorder(const TranscriptRecorder &) = delete;
    TranscriptRecorder &operator=(const TranscriptRecorder &) = delete;

    // Protocol bytes the client sent (commands, SASL responses).
    void clientProtocol(QByteArrayView bytes);
    // Protocol bytes the server sent (greeting, replies, continuations).
    void serverProtocol(QByteArrayView bytes);
    // Message data the client sent (SMTP DATA); only its size is noted.
    void clientData(qsizetype size);
    // Message data the server sent (POP3 TOP/RETR body); only its size is noted.
    void serverData(qsizetype size);
    // Writes out the pending data size notes.
    void flush();

private:
    void clientLine(QByteArrayView line);
    void serverLine(QByteArrayView line);
    void emitLine(const QString &line);

    TranscriptSink *m_sink;
    QByteArray m_clientPending;
    QByteArray m_serverPending;
    qsizetype m_clientDataBytes = 0;
    qsizetype m_serverDataBytes = 0;
    // True between a client AUTH and the server's final answer: every client line in
    // between carries credentials.
    bool m_inSaslExchange = false;
};

} // namespace zelt::platform::mail
