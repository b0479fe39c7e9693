#include "data_import_harness.h"

#include "engines/data_exchange/address_scan.h"
#include "engines/data_exchange/data_files.h"
#include "engines/data_exchange/line_reader.h"
#include "platform/regex.h"

#include <QBuffer>
#include <QStringList>

#include <algorithm>

namespace zelt::fuzz {

namespace {

namespace dx = engines::data_exchange;

// The address the record scheme and the record search take: a dot-atom local part, one "@" and a domain.
const QString kAddress = QStringLiteral("([a-z0-9!#$%&'*+/=?^_`{|}~\\-]+(?:\\.[a-z0-9!#$%&'*+/=?^_`{|}~\\-]+)*"
                                        "@[a-z0-9\\.\\-_]+\\.{1}[a-z0-9\\.\\-_]+)");

const platform::Regex &checkPattern()
{
    static const platform::Regex pattern(QStringLiteral("^") + kAddress + QStringLiteral("(\\t.*)*$"));
    return pattern;
}

const platform::Regex &scanPattern()
{
    static const platform::Regex pattern(
        QStringLiteral("\\b([a-z0-9\\.\\-_]+@[a-z0-9\\.\\-_]+\\.{1}[a-z0-9\\.\\-_]+)\\b"));
    return pattern;
}

const platform::Regex &recordPattern()
{
    static const platform::Regex pattern(QStringLiteral("^") + kAddress + QStringLiteral("(\t(.*))?$"));
    return pattern;
}

// The regular-expression engine ignores letter case beyond ASCII too: KELVIN SIGN and LONG S fold to
// "k" and "s". Addresses are ASCII only, so lines holding them are not compared.
bool foldsIntoAscii(QByteArrayView line)
{
    return line.contains(QByteArrayView("\xE2\x84\xAA")) || line.contains(QByteArrayView("\xC5\xBF"));
}

QString differs(const char *what, const QByteArray &line, const QString &ours, const QString &pattern)
{
    return QString::fromLatin1(what) + QStringLiteral(" differs on line ") + QString::fromLatin1(line.toHex()) +
           QStringLiteral(": scan ") + ours + QStringLiteral(", pattern ") + pattern;
}

QString compareLine(const QByteArray &line)
{
    // A byte-order mark at a line's start (not the file's) is a character of the line.
    const QString text = dx::lineText(line);

    const bool passes = dx::passesRecordScheme(line);
    if (passes != checkPattern().matches(text))
        return differs("record-scheme check", line, QString::number(passes), QString::number(!passes));

    QStringList ours;
    dx::scanAddresses(line, [&](QByteArrayView address) { ours.append(QString::fromLatin1(address)); });
    QStringList theirs;
    for (qsizetype from = 0;;) {
        const platform::RegexMatch match = scanPattern().match(text, from);
        if (!match.hasMatch())
            break;
        theirs.append(match.captured(1));
        from = match.capturedEnd(0);
    }
    if (ours != theirs)
        return differs("smart detection", line, ours.join(u'|'), theirs.join(u'|'));

    const std::optional<dx::RecordLine> record = dx::recordOf(line);
    const platform::RegexMatch match = recordPattern().match(text);
    const QString ourRecord =
        record ? QString::fromLatin1(record->address) + u'|' + dx::lineText(record->rest) : QString();
    const QString theirRecord = match.hasMatch() ? match.captured(1) + u'|' + match.captured(3) : QString();
    if (ourRecord != theirRecord)
        return differs("record search", line, ourRecord, theirRecord);
    return {};
}

} // namespace

QString feedImportFile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QStringLiteral("buffer not readable");
    dx::LineReader reader(buffer);
    QByteArray line;
    QByteArray joined;
    while (reader.next(line)) {
        if (line.contains('\r') || line.contains('\n'))
            return QStringLiteral("a line holds a line end: ") + QString::fromLatin1(line.toHex());
        joined += line;
        if (line.size() <= kComparedLineBytes && !foldsIntoAscii(line)) {
            const QString problem = compareLine(line);
            if (!problem.isEmpty())
                return problem;
        }
    }
    if (reader.failed())
        return QStringLiteral("reading failed: ") + reader.errorString();
    if (reader.tooLong()) {
        // The reader may stop only at a line over its limit.
        qsizetype longest = 0;
        qsizetype run = 0;
        for (const char c : bytes) {
            run = (c == '\r' || c == '\n') ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        return longest > dx::kMaxLineBytes ? QString() : QStringLiteral("stopped at a line within the limit");
    }
    // The lines hold every byte but the line ends and a leading byte-order mark.
    QByteArray expected = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    expected.replace('\r', QByteArray()).replace('\n', QByteArray());
    if (joined != expected)
        return QStringLiteral("the lines lost or gained bytes");
    return {};
}

} // namespace zelt::fuzz
