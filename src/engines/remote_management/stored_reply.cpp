/*
 * Reads the SMTP envelope back out of a stored reply's source text. headerLines splits the header
 * block at CRLF or LF ends, stops at the first empty line and joins folded continuation lines onto
 * the line before. storedReplyEnvelope then picks out From, To and Cc by case-insensitive name.
 * Each value goes through addressListMailboxes, which splits it at commas and semicolons outside
 * quotes, comments and angle brackets, and hands each piece to mailboxAddress; empty addresses are
 * dropped.
 */
#include "engines/remote_management/stored_reply.h"

namespace zelt::engines::remote_management {
namespace {

// The unfolded header lines of a message, up to its first empty line.
QList<QByteArray> headerLines(const QByteArray &source)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < source.size()) {
        qsizetype end = source.indexOf('\n', start);
        if (end < 0)
            end = source.size();
        QByteArray line = source.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // When no newline was found, end is the size, so start passes it and the loop ends after
        // this line.
        start = end + 1;
        if (line.isEmpty())
            break;
        // The continuation keeps its leading space or tab when joined; a continuation with no line
        // before it is kept as a line of its own.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !lines.isEmpty())
            lines.last() += line;
        else
            lines.append(line);
    }
    return lines;
}

// The address of one mailbox of a list: what stands in angle brackets, else the text outside quoted
// strings and comments.
QByteArray mailboxAddress(const QByteArray &mailbox)
{
    QByteArray outside;
    QByteArray angle;
    bool inAngle = false;
    bool hasAngle = false;
    bool inQuote = false;
    int commentDepth = 0;
    for (qsizetype i = 0; i < mailbox.size(); ++i) {
        const char c = mailbox.at(i);
        if (inQuote) {
            // A backslash in a quoted string or comment skips the next character, so an escaped
            // quote or parenthesis does not end it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inQuote = false;
            continue;
        }
        if (commentDepth > 0) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++commentDepth;
            else if (c == ')')
                --commentDepth;
            continue;
        }
        if (inAngle) {
            if (c == '>')
                inAngle = false;
            else
                angle += c;
            continue;
        }
        if (c == '"')
            inQuote = true;
        else if (c == '(')
            commentDepth = 1;
        else if (c == '<')
            inAngle = hasAngle = true;
        else
            outside += c;
    }
    return (hasAngle ? angle : outside).trimmed();
}

} // namespace

QList<QByteArray> addressListMailboxes(const QByteArray &value)
{
    QList<QByteArray> addresses;
    QByteArray current;
    bool inQuote = false;
    bool inAngle = false;
    int commentDepth = 0;
    const auto flush = [&] {
        const QByteArray address = mailboxAddress(current);
        if (!address.isEmpty())
            addresses.append(address);
        current.clear();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (inQuote || commentDepth > 0) {
            current += c;
            // The escaped character is copied with its backslash, so mailboxAddress sees the same
            // escape and an escaped quote or parenthesis changes no state here.
            if (c == '\\' && i + 1 < value.size())
                current += value.at(++i);
            else if (inQuote && c == '"')
                inQuote = false;
            else if (!inQuote && c == '(')
                ++commentDepth;
            else if (!inQuote && c == ')')
                --commentDepth;
            continue;
        }
        if (inAngle) {
            current += c;
            // Inside angle brackets nothing but '>' matters, so a comma there does not split.
            inAngle = c != '>';
            continue;
        }
        switch (c) {
        case '"':
            inQuote = true;
            current += c;
            break;
        case '(':
            commentDepth = 1;
            current += c;
            break;
        case '<':
            inAngle = true;
            current += c;
            break;
        case ':':
            // For example "team: a@x, b@y;" gives a@x and b@y; the group name "team" is discarded.
            current.clear(); // a group's name
            break;
        case ',':
        case ';':
            flush();
            break;
        default:
            current += c;
        }
    }
    // The last mailbox has no separator after it.
    flush();
    return addresses;
}

std::optional<StoredReplyEnvelope> storedReplyEnvelope(const QByteArray &source)
{
    StoredReplyEnvelope envelope;
    QList<QByteArray> to;
    QList<QByteArray> cc;
    for (const QByteArray &line : headerLines(source)) {
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or one at the start (no name), are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1);
        // Only the first From header counts, and only its first address; the sender stays empty
        // when there is none.
        if (name == "from" && envelope.sender.isEmpty())
            envelope.sender = addressListMailboxes(value).value(0);
        else if (name == "to")
            to += addressListMailboxes(value);
        else if (name == "cc")
            cc += addressListMailboxes(value);
    }
    // To addresses come before Cc addresses whatever the header order, and duplicates are kept.
    envelope.recipients = to + cc;
    // A missing sender does not make the envelope fail; only the lack of any recipient does.
    if (envelope.recipients.isEmpty())
        return std::nullopt;
    return envelope;
}

} // namespace zelt::engines::remote_management
