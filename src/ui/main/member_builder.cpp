/*
 * Builds the window's background members from layout rows. Each row creates, as a child of owner,
 * a thread, a poll timer, or an SMTP or POP3 connection, passing it the name and what
 * registryMember returns for that name. Each event listed in the row is then resolved to a handler
 * of owner. A handler is accepted only when its signature fits the member kind and the event.
 * Unbound events are skipped, and the problems gathered while resolving are returned.
 */
#include "ui/main/member_builder.h"

#include "ui/common/layout_builder.h"
#include "ui/main/background_members.h"

#include <QMetaMethod>

namespace zelt::ui {

using namespace layout;

namespace {

// Threads and timers accept only parameterless handlers, whatever the event is called. Connection
// events need the argument list that event carries, and an unlisted event takes none.
bool fitsMemberEvent(MemberKind kind, const QString &event, const QMetaMethod &method)
{
    using platform::mail::SmtpMessage;
    if (kind == MemberKind::Thread || kind == MemberKind::Timer)
        return Handler::hasSignature<void>(method);
    if (event == QLatin1String("ConnectionEstablished"))
        return Handler::hasSignature<void, QString>(method);
    if (event == QLatin1String("MessageSent"))
        return Handler::hasSignature<void, SmtpMessage>(method);
    if (event == QLatin1String("SendProgress"))
        return Handler::hasSignature<bool, int, int>(method);
    if (event == QLatin1String("ServerError")) {
        // ServerError passes the failed message on SMTP but an int on POP3.
        return kind == MemberKind::SmtpSocket ? Handler::hasSignature<void, int, QString, SmtpMessage>(method)
                                              : Handler::hasSignature<void, int, QString, int>(method);
    }
    if (event == QLatin1String("MessageCount"))
        return Handler::hasSignature<void, int>(method);
    if (event == QLatin1String("TopLinesRetrieved"))
        return Handler::hasSignature<void, int, QByteArray>(method);
    return Handler::hasSignature<void>(method);
}

} // namespace

QStringList buildMembers(std::span<const MemberRow> rows, WMainBackground &owner, HandlerTrace *trace)
{
    QStringList problems;
    for (const MemberRow &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        const auto member = registryMember(name);
        EngineThread *thread = nullptr;
        PollTimer *timer = nullptr;
        MailConnection *connection = nullptr;
        switch (row.kind) {
        case MemberKind::Thread:
            thread = new EngineThread(name, member, &owner);
            break;
        case MemberKind::Timer:
            timer = new PollTimer(name, row.mode, row.period, member, &owner);
            break;
        case MemberKind::SmtpSocket:
        case MemberKind::Pop3Socket:
            connection =
                new MailConnection(name,
                                   row.kind == MemberKind::SmtpSocket ? MailConnection::Protocol::Smtp
                                                                      : MailConnection::Protocol::Pop3,
                                   member, &owner);
            break;
        }
        for (const QString &event : splitList(row.events)) {
            const Handler handler =
                resolveHandler(&owner, name, event, trace, problems,
                               [&](const QMetaMethod &m) { return fitsMemberEvent(row.kind, event, m); });
            if (!handler.isBound())
                continue;
            // Each bound timer event adds its own handler to the action signal, while a connection
            // stores one handler per event name.
            if (thread)
                thread->setRunHandler(handler);
            else if (timer)
                QObject::connect(timer, &PollTimer::action, timer, [handler] { handler(); });
            else
                connection->setHandler(event, handler);
        }
    }
    return problems;
}

} // namespace zelt::ui
