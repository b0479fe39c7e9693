#include "platform/mail/smtp_queue_sender.h"

#include "platform/mail/connection_security.h"

#include "platform/mail/mail_stream.h"
#include "platform/mail/server_port.h"
#include "platform/mail/transcript.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zelt::platform::mail {
namespace {

// A stop (a cancel, a quit) never cuts off the answer to an end of data already sent: the server may
// have taken the message, and an answer left unread would leave it to be sent a second time. That answer
// is awaited this long at most after the stop (or the I/O time-out, when shorter).
constexpr int kOwedAnswerGraceMs = 5000;

bool isPositive(int code)
{
    return code >= 200 && code < 400;
}

// The message text as it goes out between DATA and the final ".": every line that starts with a dot
// gets a second one, and the text ends with a line end.
void appendStuffed(QByteArray &out, const QByteArray &source)
{
    qsizetype start = 0;
    if (source.startsWith('.'))
        out.append('.');
    for (qsizetype dot = source.indexOf("\n.", start); dot >= 0; dot = source.indexOf("\n.", start)) {
        out.append(QByteArrayView(source).sliced(start, dot + 1 - start)).append('.');
        start = dot + 1;
    }
    out.append(QByteArrayView(source).sliced(start));
    if (!source.endsWith("\r\n"))
        out.append("\r\n");
}

// One step of a message's exchange and the answer it waits for.
enum class Step
{
    EndOfData, // "." after the previous message's data
    Reset,
    Mail,
    Recipient,
    Data,
    Quit,
};

// Whether a reply can be the answer to its step: DATA invites the data with 354, every other step
// succeeds with 2xx, and any step may be refused with 4xx or 5xx. Anything else means the replies no
// longer line up with the commands.
bool fitsStep(Step step, int code)
{
    const int kind = code / 100;
    if (kind == 4 || kind == 5)
        return true;
    return step == Step::Data ? code == 354 : kind == 2;
}

// Whether a reply can answer a step of the login: 235 (logged in), 334 (the next piece, please), or a
// refusal.
bool fitsLogin(int code)
{
    const int kind = code / 100;
    return code == 235 || code == 334 || kind == 4 || kind == 5;
}

// A command as a misfit's reason names it: its line, but for a login only the mechanism, so that no
// credentials reach a log. The first line of bytes is named (a pipelined batch by its first command).
QString commandLabel(const QByteArray &bytes)
{
    // left() of a negative count is empty, so a line without a line end is taken whole.
    const qsizetype end = bytes.indexOf('\n');
    const QByteArray line = (end < 0 ? bytes : bytes.left(end)).trimmed();
    if (line == ".")
        return QStringLiteral("the end of the data (\".\")");
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    if (verb == "AUTH")
        return QStringLiteral("\"AUTH ") + QString::fromUtf8(line.split(' ').value(1)) + u'"';
    static const QByteArrayList kPlainCommands{"EHLO", "HELO", "STARTTLS", "MAIL",
                                               "RCPT", "DATA", "RSET",     "QUIT"};
    if (kPlainCommands.contains(verb))
        return u'"' + QString::fromUtf8(line) + u'"';
    return QStringLiteral("the login");
}

// A server's text in a misfit's reason: on one line, cut short.
QString quoted(const QByteArray &text)
{
    return u'"' + QString::fromUtf8(text.left(200)).simplified() + u'"';
}

// A misfit's reason for a reply that cannot answer its command.
QString misfitReply(const QString &command, const QByteArray &reply)
{
    return QStringLiteral("to ") + command + QStringLiteral(" it answered ") + quoted(reply);
}

} // namespace

SmtpQueueSender::SmtpQueueSender(const SmtpServer &server, TranscriptSink *transcript)
    : m_server(server), m_settings(MailSettings::current()), m_transcript(transcript)
{
    if (!m_transcript && m_settings.transcriptToLog) {
        m_ownSink = std::make_unique<TranscriptLogSink>();
        m_transcript = m_ownSink.get();
    }
    if (m_transcript)
        m_recorder = std::make_unique<TranscriptRecorder>(m_transcript);
}

SmtpQueueSender::~SmtpQueueSender()
{
    close();
}

void SmtpQueueSender::setStopFlag(const std::atomic_bool *stop)
{
    m_stop = stop;
    if (m_stream)
        m_stream->setStopFlag(stop);
}

bool SmtpQueueSender::writeProtocol(const QByteArray &bytes, const QString &label)
{
    const QString what = label.isEmpty() ? commandLabel(bytes) : label;
    if (!nothingWaiting(what))
        return false;
    if (m_recorder)
        m_recorder->clientProtocol(bytes);
    return written(bytes, what);
}

bool SmtpQueueSender::written(const QByteArray &bytes, const QString &what)
{
    // Looking for unasked input may have found the connection closed already.
    if (!m_stream->isOpen())
        return closedBy(QStringLiteral("before ") + what + QStringLiteral(" went out"));
    return m_stream->write(bytes) || closedBy(QStringLiteral("while ") + what + QStringLiteral(" went out"));
}

bool SmtpQueueSender::closedBy(const QString &when)
{
    if (m_error != MailError::None || m_stream->error() != MailError::ConnectionClosed)
        return false;
    m_error = MailError::ConnectionClosed;
    m_errorText = QStringLiteral("The server closed the connection ") + when;
    if (m_lastReply.code != 0) {
        m_errorText += m_lastReplyTo.isEmpty()
                           ? QStringLiteral(", after its greeting ") + quoted(m_lastReply.text)
                           : QStringLiteral(", after its reply ") + quoted(m_lastReply.text) +
                                 QStringLiteral(" to ") + m_lastReplyTo;
    }
    return false;
}

bool SmtpQueueSender::outOfStep(const QString &reason)
{
    m_error = MailError::OutOfStep;
    m_errorText = QStringLiteral("The server's replies do not match the commands sent: ") + reason;
    cut();
    return false;
}

QString SmtpQueueSender::unasked()
{
    const QByteArray waiting = m_stream->unreadInput();
    if (m_recorder)
        m_recorder->serverProtocol(waiting);
    return quoted(waiting);
}

QString SmtpQueueSender::unaskedAfter(const Reply &answer, const QString &command)
{
    return QStringLiteral("after its answer ") + quoted(answer.text) + QStringLiteral(" to ") + command +
           QStringLiteral(" it sent ") + unasked() + QStringLiteral(" unasked");
}

bool SmtpQueueSender::nothingWaiting(const QString &next)
{
    if (!m_stream->hasWaitingInput())
        return true;
    return outOfStep(QStringLiteral("before ") + next + QStringLiteral(" went out, it sent ") + unasked() +
                     QStringLiteral(" unasked"));
}

bool SmtpQueueSender::readReply(Reply *reply, const QString &answering)
{
    reply->code = 0;
    reply->text.clear();
    QByteArray line;
    for (;;) {
        if (!m_stream->readLine(&line))
            return closedBy(answering.isEmpty() ? QStringLiteral("before its greeting")
                                                : QStringLiteral("before its answer to ") + answering);
        if (m_recorder)
            m_recorder->serverProtocol(line + "\r\n");
        if (!reply->text.isEmpty())
            reply->text.append('\n');
        reply->text.append(line);
        // "250-..." continues a reply, "250 ..." (or a bare code) ends it.
        if (line.size() < 4 || line.at(3) != '-')
            break;
    }
    bool ok = false;
    reply->code = reply->text.left(3).toInt(&ok);
    if (!ok || reply->code < 200 || reply->code > 599) {
        m_stream->close();
        m_error = MailError::Other;
        m_errorText =
            QStringLiteral("Unreadable reply from the server: ") + QString::fromUtf8(reply->text.left(200));
        return false;
    }
    m_lastReply = *reply;
    m_lastReplyTo = answering;
    return true;
}

bool SmtpQueueSender::command(const QByteArray &line, Reply *reply, const QString &label)
{
    const QString what = label.isEmpty() ? commandLabel(line) : label;
    return writeProtocol(line + "\r\n", what) && readReply(reply, what);
}

bool SmtpQueueSender::loginCommand(const QByteArray &line, Reply *reply, const QString &label)
{
    if (!command(line, reply, label))
        return false;
    return fitsLogin(reply->code) ||
           outOfStep(misfitReply(label.isEmpty() ? commandLabel(line) : label, reply->text));
}

bool SmtpQueueSender::failOpen(MailError error, const QString &text)
{
    return failOpen(error, text, Reply());
}

bool SmtpQueueSender::failOpen(MailError error, const QString &text, const Reply &reply)
{
    m_error = error;
    m_errorText = text;
    m_refusal = reply;
    cut();
    return false;
}

bool SmtpQueueSender::greet()
{
    const QByteArray name =
        m_server.heloName.isEmpty() ? QByteArray("localhost") : m_server.heloName.toUtf8();
    Reply reply;
    if (!command("EHLO " + name, &reply))
        return false;
    m_pipelining = false;
    m_startTls = false;
    m_authOffered = false;
    m_authMechanisms.clear();
    if (!isPositive(reply.code)) {
        // A server that knows no extensions still speaks plain SMTP.
        if (!command("HELO " + name, &reply))
            return false;
        if (!isPositive(reply.code))
            return failOpen(MailError::Other,
                            QStringLiteral("The server refused HELO: ") + QString::fromUtf8(reply.text), reply);
        return true;
    }
    const SmtpExtensions extensions = smtpExtensions(reply.text);
    m_pipelining = extensions.pipelining;
    m_startTls = extensions.startTls;
    m_authOffered = extensions.auth;
    m_authMechanisms = extensions.authMechanisms;
    return true;
}

bool SmtpQueueSender::login()
{
    switch (smtpLoginFor(hasCredentials(m_server.user, m_server.password), m_authOffered,
                         m_stream->isEncrypted())) {
    case SmtpLogin::Skip:
        return true;
    case SmtpLogin::RefuseUnencrypted:
        return failOpen(MailError::CredentialsNeedTls,
                        credentialsNotSentText(QStringLiteral("SMTP"), m_server.host));
    case SmtpLogin::LogIn:
        break;
    }
    const bool plainOffered = m_authMechanisms.contains("PLAIN");
    const bool loginOffered = m_authMechanisms.contains("LOGIN");
    bool usePlain = false;
    switch (m_server.authMechanism) {
    case SmtpAuthMechanism::Automatic:
        usePlain = plainOffered;
        if (!plainOffered && !loginOffered)
            return failOpen(MailError::LoginFailed,
                            QStringLiteral("The SMTP server offers no login method this program supports"));
        break;
    case SmtpAuthMechanism::Plain:
        usePlain = true;
        if (!plainOffered)
            return failOpen(MailError::LoginFailed,
                            QStringLiteral("The SMTP server does not offer AUTH PLAIN"));
        break;
    case SmtpAuthMechanism::Login:
        if (!loginOffered)
            return failOpen(MailError::LoginFailed,
                            QStringLiteral("The SMTP server does not offer AUTH LOGIN"));
        break;
    }
    const QByteArray user = m_server.user.toUtf8();
    const QByteArray password = m_server.password.toUtf8();
    Reply reply;
    if (usePlain) {
        if (!loginCommand("AUTH PLAIN " + (QByteArray(1, '\0') + user + '\0' + password).toBase64(), &reply))
            return false;
    } else {
        // The user name and the password are named by the mechanism they answer.
        const QString credentials = QStringLiteral("the login (\"AUTH LOGIN\")");
        if (!loginCommand("AUTH LOGIN", &reply))
            return false;
        if (reply.code == 334 && !loginCommand(user.toBase64(), &reply, credentials))
            return false;
        if (reply.code == 334 && !loginCommand(password.toBase64(), &reply, credentials))
            return false;
    }
    if (reply.code != 235)
        return failOpen(MailError::LoginFailed,
                        QStringLiteral("The SMTP server refused the login: ") + QString::fromUtf8(reply.text),
                        reply);
    return true;
}

bool SmtpQueueSender::open()
{
    m_error = MailError::None;
    m_errorText.clear();
    m_refusal = {};
    m_lastReply = {};
    m_lastReplyTo.clear();
    if (!isServerPort(m_server.port))
        return failOpen(MailError::InvalidPort, serverPortRefusal(QStringLiteral("SMTP")));
    m_stream =
        std::make_unique<detail::MailStream>(m_settings, m_server.connectTimeoutMs, m_server.ioTimeoutMs);
    m_stream->setStopFlag(m_stop);
    if (!m_stream->connect(m_server.host, m_server.port))
        return false;
    ++m_connectionsOpened;
    const bool implicitTls = m_server.security == SmtpSecurity::SecureSsl;
    if (implicitTls && !m_stream->startTls(m_server.host))
        return false;
    Reply reply;
    if (!readReply(&reply, QString()))
        return false;
    if (reply.code != 220)
        return failOpen(MailError::Other,
                        QStringLiteral("The server did not greet: ") + QString::fromUtf8(reply.text), reply);
    if (!greet())
        return false;
    if (!implicitTls && m_startTls) {
        if (!command("STARTTLS", &reply))
            return false;
        // A server that offers STARTTLS and then declines it stays plain, as when it is not offered.
        if (reply.code == 220) {
            if (!m_stream->startTls(m_server.host) || !greet())
                return false;
        }
    }
    return login();
}

void SmtpQueueSender::cut()
{
    if (m_stream)
        m_stream->close();
    if (m_recorder)
        m_recorder->flush();
}

SmtpQueueEnd SmtpQueueSender::failure() const
{
    SmtpQueueEnd end;
    end.result = SmtpQueueEnd::Failed;
    end.errorCode = m_error;
    end.errorText = m_errorText;
    end.serverCode = m_refusal.code;
    end.serverText = QString::fromUtf8(m_refusal.text);
    if (end.errorCode == MailError::None && m_stream) {
        end.errorCode = m_stream->error();
        end.errorText = m_stream->errorText();
    }
    if (end.errorCode == MailError::None) {
        end.errorCode = MailError::ConnectionClosed;
        end.errorText = QStringLiteral("The connection was lost");
    }
    return end;
}

SmtpQueueEnd SmtpQueueSender::send(SmtpQueue &queue)
{
    m_error = MailError::None;
    m_errorText.clear();
    // A connection cut before (a stop, a failure) is done with: what ended it, a stop included, says
    // nothing of this queue, which opens a connection of its own.
    if (m_stream && !m_stream->isOpen())
        m_stream.reset();
    const auto stopRequested = [this] {
        return (m_stop && m_stop->load(std::memory_order_relaxed)) ||
               (m_stream && m_stream->error() == MailError::Cancelled);
    };
    // Ends the queue after a failure: cancelled when the stop flag caused it.
    const auto fail = [&] {
        SmtpQueueEnd end = failure();
        if (stopRequested()) {
            end.errorCode = MailError::Cancelled;
            end.errorText = QStringLiteral("Sending was stopped");
        }
        cut();
        return end;
    };
    // The replies no longer line up with the commands (an unsolicited or misplaced reply): the
    // exchange under way cannot be trusted, so it ends at once, and the messages it leaves in doubt
    // stay unanswered.
    const auto misfit = [&](const QString &reason) {
        outOfStep(reason);
        return fail();
    };
    const auto stoppedByQueue = [this] {
        cut();
        SmtpQueueEnd end;
        end.result = SmtpQueueEnd::StoppedByQueue;
        return end;
    };

    SmtpMessage next;
    bool haveNext = !stopRequested() && queue.next(&next);
    // The previous message's data is out and its end not yet written.
    bool dataOpen = false;
    // The server still holds a refused message's unfinished transaction.
    bool needReset = false;
    // `next` was already under way on a connection lost before its answers.
    bool retried = false;
    QByteArray out;
    std::vector<Step> steps;
    std::vector<QByteArray> commands;

    while (haveNext || dataOpen) {
        if (stopRequested())
            return fail();
        if (!m_stream || !m_stream->isOpen()) {
            if (!open())
                return fail();
            needReset = false;
        }

        steps.clear();
        commands.clear();
        if (dataOpen) {
            steps.push_back(Step::EndOfData);
            commands.push_back(".\r\n");
        }
        if (haveNext) {
            if (needReset) {
                steps.push_back(Step::Reset);
                commands.push_back("RSET\r\n");
            }
            steps.push_back(Step::Mail);
            commands.push_back("MAIL FROM:<" + next.envelopeFrom + ">\r\n");
            for (const QByteArray &recipient : std::as_const(next.envelopeRecipients)) {
                steps.push_back(Step::Recipient);
                commands.push_back("RCPT TO:<" + recipient + ">\r\n");
            }
            steps.push_back(Step::Data);
            commands.push_back("DATA\r\n");
        }

        // With pipelining, the previous message's answer, reported once the rest of the batch has been read,
        // or before a later reply of the batch that does not fit ends the connection.
        std::optional<SmtpOutcome> previousAnswer;
        // What the server said to `next` so far.
        Reply refusal;
        bool refused = false;
        bool resetFailed = false;
        bool dataAccepted = false;
        // The connection went away before the end of the previous data was answered.
        bool lostWithDataOpen = false;
        bool lost = false;
        // From the end of the previous data until its answer, a stop waits for that answer.
        const int owedAnswerGraceMs = std::min(kOwedAnswerGraceMs, m_server.ioTimeoutMs);
        // Replies read so far, and the last of them.
        size_t answers = 0;
        Reply last;
        if (m_pipelining) {
            out.clear();
            for (const QByteArray &line : commands)
                out.append(line);
            if (dataOpen)
                m_stream->setStopGrace(owedAnswerGraceMs);
            lost = !writeProtocol(out);
            if (m_error == MailError::OutOfStep)
                return fail();
            lostWithDataOpen = lost && dataOpen;
        }
        for (size_t i = 0; i < steps.size() && !lost; ++i) {
            const Step step = steps[i];
            if (!m_pipelining) {
                // Without pipelining a refused envelope needs no further commands, and a server that
                // will not reset gets a fresh connection.
                if ((step != Step::EndOfData && step != Step::Reset && refused) || resetFailed)
                    break;
                if (step == Step::EndOfData)
                    m_stream->setStopGrace(owedAnswerGraceMs);
                if (!writeProtocol(commands[i])) {
                    if (m_error == MailError::OutOfStep)
                        return fail();
                    lost = true;
                    lostWithDataOpen = step == Step::EndOfData;
                    break;
                }
            }
            Reply reply;
            if (!readReply(&reply, commandLabel(commands[i]))) {
                lost = true;
                lostWithDataOpen = step == Step::EndOfData;
                break;
            }
            if (step == Step::EndOfData)
                m_stream->setStopGrace(0);
            ++answers;
            if (!fitsStep(step, reply.code)) {
                // What the server answered before the misfit fitted its commands: the previous message's
                // answer stands, so a message the server took is not sent again.
                if (previousAnswer && !queue.answered(*previousAnswer))
                    return stoppedByQueue();
                return misfit(misfitReply(commandLabel(commands[i]), reply.text));
            }
            last = reply;
            switch (step) {
            case Step::EndOfData: {
                dataOpen = false;
                SmtpOutcome outcome;
                outcome.result = isPositive(reply.code) ? SmtpOutcome::Accepted : SmtpOutcome::Refused;
                outcome.serverCode = reply.code;
                outcome.serverText = QString::fromUtf8(reply.text);
                // Without pipelining the answer is final here (it fitted and nothing else waits): it is
                // reported at once, so a misfit in the next message's exchange cannot leave a delivered
                // message pending, to be sent a second time.
                if (!m_pipelining) {
                    if (!queue.answered(outcome))
                        return stoppedByQueue();
                } else {
                    previousAnswer = outcome;
                }
                break;
            }
            case Step::Reset:
                needReset = false;
                resetFailed = !isPositive(reply.code);
                break;
            case Step::Mail:
            case Step::Recipient:
                if (!isPositive(reply.code) && !refused) {
                    refused = true;
                    refusal = reply;
                }
                break;
            case Step::Data:
                dataAccepted = reply.code == 354;
                if (!dataAccepted && !refused) {
                    refused = true;
                    refusal = reply;
                }
                break;
            case Step::Quit:
                break;
            }
            // Without pipelining one reply answers one command: a further one already waiting is
            // unsolicited. The reply that came in step stands (an answer to the end of the data is
            // reported above), then the connection ends.
            if (!m_pipelining && m_stream->hasWaitingInput())
                return misfit(unaskedAfter(reply, commandLabel(commands[i])));
        }
        // More replies than commands: the server answered something it was never asked. The answers that
        // came in step stand, the previous message's among them, then the connection ends. (A reply that
        // arrives after the end of the data has gone out cannot be told from its answer.)
        const bool extra = !lost && answers > 0 && m_stream->hasWaitingInput();
        if (previousAnswer && !queue.answered(*previousAnswer))
            return stoppedByQueue();
        if (extra)
            return misfit(unaskedAfter(last, commandLabel(commands[answers - 1])));
        if (lost) {
            // Whether the previous message was delivered is unknown, or the message failed twice.
            if (lostWithDataOpen || retried || stopRequested())
                return fail();
            // Nothing of `next` was delivered: once more on a new connection.
            cut();
            retried = true;
            dataOpen = false;
            continue;
        }
        if (!haveNext)
            break;
        if (resetFailed) {
            // After a refused RSET the answers belong to a transaction in an unknown state; nothing of
            // the message's data went out, so a new connection sends it again.
            if (dataAccepted)
                cut();
            else
                close();
            continue;
        }
        retried = false;
        if (dataAccepted && !refused) {
            out.clear();
            appendStuffed(out, next.source);
            if (!nothingWaiting(QStringLiteral("the message data")))
                return fail();
            if (m_recorder)
                m_recorder->clientData(out.size());
            if (!written(out, QStringLiteral("the message data")))
                return fail();
            dataOpen = true;
        } else {
            SmtpOutcome outcome;
            outcome.result = SmtpOutcome::Refused;
            outcome.serverCode = refusal.code;
            outcome.serverText = QString::fromUtf8(refusal.text);
            // Invited to send data for a message already refused (a recipient was turned down while
            // others were taken): the only way out of the data phase without delivering is to hang up.
            if (dataAccepted)
                cut();
            needReset = !dataAccepted;
            if (!queue.answered(outcome))
                return stoppedByQueue();
        }
        haveNext = !stopRequested() && queue.next(&next);
    }
    if (stopRequested())
        return fail();
    if (m_recorder)
        m_recorder->flush();
    SmtpQueueEnd end;
    end.result = SmtpQueueEnd::Finished;
    return end;
}

SmtpOutcome SmtpQueueSender::close()
{
    SmtpOutcome outcome;
    outcome.result = SmtpOutcome::Failed;
    if (!m_stream || !m_stream->isOpen()) {
        outcome.errorCode = MailError::ConnectionClosed;
        outcome.errorText = QStringLiteral("No connection is open");
        cut();
        return outcome;
    }
    m_error = MailError::None;
    m_errorText.clear();
    // Bounded by the time-out like every other answer.
    Reply reply;
    if (writeProtocol("QUIT\r\n") && readReply(&reply, commandLabel("QUIT")) &&
        (fitsStep(Step::Quit, reply.code) || outOfStep(misfitReply(commandLabel("QUIT"), reply.text)))) {
        outcome.result = isPositive(reply.code) ? SmtpOutcome::Accepted : SmtpOutcome::Refused;
        outcome.serverCode = reply.code;
        outcome.serverText = QString::fromUtf8(reply.text);
    } else {
        outcome.errorCode = m_error != MailError::None ? m_error : m_stream->error();
        outcome.errorText = m_error != MailError::None ? m_errorText : m_stream->errorText();
        if (outcome.errorCode == MailError::None) {
            outcome.errorCode = MailError::ConnectionClosed;
            outcome.errorText = QStringLiteral("The connection was lost");
        }
    }
    cut();
    return outcome;
}

} // namespace zelt::platform::mail
