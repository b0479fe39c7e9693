/*
 * Reads the header block of a message source and checks its Date and Message-ID headers with gtest
 * expectations. headerBlock splits the head into name/value pairs and countOf counts a name
 * case-insensitively. sourceHeader and expectDateAndMessageId build on both.
 */
#include "message_headers.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRegularExpression>

namespace zelt::test {

namespace {

QList<std::pair<QByteArray, QByteArray>> headerBlock(const QByteArray &source)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The head ends at the first CRLF CRLF, or else at the first LF LF; with neither, the whole
    // source is read as headers.
    qsizetype end = source.indexOf("\r\n\r\n");
    if (end < 0)
        end = source.indexOf("\n\n");
    for (QByteArray line : source.left(end < 0 ? source.size() : end).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A folded line keeps its leading whitespace when appended, so "Subject: a" followed by "
        // b" gives "a b".
        if (!headers.isEmpty() && (line.startsWith(' ') || line.startsWith('\t'))) {
            headers.last().second += line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped; the value is trimmed of
        // surrounding whitespace.
        if (colon > 0)
            headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

int countOf(const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    int count = 0;
    for (const auto &header : headers)
        count += header.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

} // namespace

QByteArray sourceHeader(const QByteArray &source, const QByteArray &name)
{
    for (const auto &[headerName, value] : headerBlock(source)) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

QByteArray expectDateAndMessageId(const QByteArray &source, const QByteArray &domain)
{
    const auto headers = headerBlock(source);
    EXPECT_EQ(countOf(headers, "Date"), 1);
    EXPECT_EQ(countOf(headers, "Message-ID"), 1);

    const QString date = QString::fromLatin1(sourceHeader(source, "Date"));
    // The day of the month takes no leading zero, and the zone must be a four-digit numeric
    // offset.
    static const QRegularExpression dateForm(QStringLiteral(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [1-9][0-9]? (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [+-][0-9]{4}$"));
    EXPECT_TRUE(dateForm.match(date).hasMatch()) << date.toStdString();
    const QDateTime parsed = QDateTime::fromString(date, Qt::RFC2822Date);
    EXPECT_TRUE(parsed.isValid()) << date.toStdString();
    // Accepts a date up to 60 seconds before or after the current time.
    EXPECT_LE(std::abs(parsed.secsTo(QDateTime::currentDateTimeUtc())), 60) << date.toStdString();

    const QByteArray id = sourceHeader(source, "Message-ID");
    // The local part may use atext characters and dots; the domain after the @ is captured.
    static const QRegularExpression idForm(
        QStringLiteral("^<[A-Za-z0-9!#$%&'*+/=?^_`{|}~.-]+@([A-Za-z0-9.-]+)>$"));
    const QRegularExpressionMatch match = idForm.match(QString::fromLatin1(id));
    EXPECT_TRUE(match.hasMatch()) << id.toStdString();
    // The captured domain must match byte for byte; letter case counts here.
    EXPECT_EQ(match.captured(1).toLatin1(), domain) << id.toStdString();
    return id;
}

} // namespace zelt::test
