/*
 * Turns raw mail protocol traffic, arriving in pieces, into redacted transcript lines for a sink.
 * clientProtocol() and serverProtocol() buffer bytes until whole lines are there, and clientLine()
 * and serverLine() redact them and pass them to emitLine(). Message data is only counted, and
 * flush() writes its size note before the next protocol line, so the note keeps its place in the
 * dialogue. A client AUTH masks every later client line until a server line that is not a SASL
 * continuation. With a null sink, protocol bytes are dropped unread.
 */
#include "platform/mail/transcript.h"

#include <QLoggingCategory>

namespace zelt::platform::mail {

namespace {

Q_LOGGING_CATEGORY(lcTranscript, "zelt.mail.transcript")

// Strips the line end and splits off every complete line of `pending`; the
// incomplete rest stays for the next piece.
template <typename Handler> void takeLines(QByteArray &pending, QByteArrayView bytes, Handler handler)
{
    // Example: pending "EHLO a\r\nMAI" hands "EHLO a" to the handler and keeps "MAI" until a later
    // piece brings its '\n'; a bare '\n' line end works too.
    pending.append(bytes.data(), bytes.size());
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = pending.indexOf('\n', start);
        if (end < 0)
            break;
        qsizetype stop = end;
        if (stop > start && pending.at(stop - 1) == '\r')
            --stop;
        handler(QByteArrayView(pending).sliced(start, stop - start));
        start = end + 1;
    }
    // Handled lines are removed once, after the loop, so the offsets used inside it stay valid.
    pending.remove(0, start);
}

QByteArrayView firstWord(QByteArrayView line)
{
    const qsizetype space = line.indexOf(' ');
    return space < 0 ? line : line.first(space);
}

bool isCommand(QByteArrayView line, const char *command)
{
    return firstWord(line).compare(QByteArrayView(command), Qt::CaseInsensitive) == 0;
}

QString text(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

void TranscriptLogSink::addLine(const QString &line)
{
    qCInfo(lcTranscript).noquote() << line;
}

void TranscriptRecorder::clientProtocol(QByteArrayView bytes)
{
    if (!m_sink)
        return;
    // The pending data note goes out first, so a data size line comes before the command that
    // follows the data.
    flush();
    takeLines(m_clientPending, bytes, [this](QByteArrayView line) { clientLine(line); });
}

void TranscriptRecorder::serverProtocol(QByteArrayView bytes)
{
    if (!m_sink)
        return;
    flush();
    takeLines(m_serverPending, bytes, [this](QByteArrayView line) { serverLine(line); });
}

void TranscriptRecorder::clientData(qsizetype size)
{
    // Pieces add up, so a run of data pieces gives a single note at the next flush().
    m_clientDataBytes += size;
}

void TranscriptRecorder::serverData(qsizetype size)
{
    m_serverDataBytes += size;
}

void TranscriptRecorder::flush()
{
    if (m_clientDataBytes > 0)
        emitLine(QStringLiteral("C: [message data, %1 bytes]").arg(m_clientDataBytes));
    if (m_serverDataBytes > 0)
        emitLine(QStringLiteral("S: [message data, %1 bytes]").arg(m_serverDataBytes));
    // Reset after writing, so each note appears once; the destructor's flush() writes a note still
    // pending.
    m_clientDataBytes = 0;
    m_serverDataBytes = 0;
}

void TranscriptRecorder::clientLine(QByteArrayView line)
{
    // The whole line is masked, command word included, since a SASL response has no command.
    if (m_inSaslExchange) {
        emitLine(QStringLiteral("C: ***"));
        return;
    }
    const QByteArrayView command = firstWord(line);
    if (isCommand(line, "PASS")) {
        emitLine(QStringLiteral("C: ") + text(command) + QStringLiteral(" ***"));
    } else if (isCommand(line, "APOP")) {
        // Keep the user name, drop the digest.
        const QByteArrayView rest = line.sliced(command.size()).trimmed();
        emitLine(QStringLiteral("C: ") + text(command) + QLatin1Char(' ') + text(firstWord(rest)) +
                 QStringLiteral(" ***"));
    } else if (isCommand(line, "AUTH")) {
        // "AUTH <mechanism> [<initial response>]": the response is base64 of the credentials.
        const QByteArrayView rest = line.sliced(command.size()).trimmed();
        const QByteArrayView mechanism = firstWord(rest);
        QString shown = QStringLiteral("C: ") + text(command) + QLatin1Char(' ') + text(mechanism);
        // Text after the mechanism is an initial response, which holds credentials.
        if (rest.size() > mechanism.size())
            shown += QStringLiteral(" ***");
        emitLine(shown);
        // Set even without an initial response, because the client's answer to the server's prompt
        // carries the credentials.
        m_inSaslExchange = true;
    } else {
        emitLine(QStringLiteral("C: ") + text(line));
    }
}

void TranscriptRecorder::serverLine(QByteArrayView line)
{
    if (m_inSaslExchange) {
        // SMTP continues a SASL exchange with 334, POP3 with "+ "; anything else ends it.
        const bool continuation = line.startsWith("334") || line == "+" || line.startsWith("+ ");
        if (!continuation)
            m_inSaslExchange = false;
    }
    emitLine(QStringLiteral("S: ") + text(line));
}

void TranscriptRecorder::emitLine(const QString &line)
{
    if (m_sink)
        m_sink->addLine(line);
}

} // namespace zelt::platform::mail
