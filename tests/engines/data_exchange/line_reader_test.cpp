#include "engines/data_exchange/line_reader.h"

#include <QBuffer>
#include <QList>

#include <gtest/gtest.h>

namespace {

using zelt::engines::data_exchange::LineReader;

QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    LineReader reader(buffer);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.next(line))
        lines.append(line);
    EXPECT_FALSE(reader.failed());
    return lines;
}

TEST(LineReader, splitsAtEveryKindOfLineEnd)
{
    const struct
    {
        QByteArray bytes;
        QList<QByteArray> lines;
    } rows[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\n\n", {"", ""}},
        {"\xEF\xBB\xBFx@y.org\r", {"x@y.org"}},
        {"\xEF\xBB\xBF", {}},
        {"a\xEF\xBB\xBF", {"a\xEF\xBB\xBF"}},
        {QByteArray("a\0b\r\0", 5), {QByteArray("a\0b", 3), QByteArray("\0", 1)}},
        {"\xFF\xFE\n\xC3", {"\xFF\xFE", "\xC3"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.bytes.toHex().toStdString());
        EXPECT_EQ(linesOf(row.bytes), row.lines);
    }
}

// The reader fills its buffer in chunks: a CR LF cut between two chunks is still one line end, and a
// line longer than a chunk comes whole up to the longest line the reader takes.
TEST(LineReader, keepsLineEndsAndLongLinesWholeAcrossChunks)
{
    for (const qsizetype crAt : {qsizetype(65535), qsizetype(65536), qsizetype(65537)}) {
        SCOPED_TRACE(crAt);
        const QByteArray first(crAt, 'x');
        EXPECT_EQ(linesOf(first + "\r\nnext"), (QList<QByteArray>{first, "next"}));
        EXPECT_EQ(linesOf(first + "\r"), (QList<QByteArray>{first}));
    }
    const QByteArray longLine(zelt::engines::data_exchange::kMaxLineBytes, 'a');
    EXPECT_EQ(linesOf("x\n" + longLine + "\ny"), (QList<QByteArray>{"x", longLine, "y"}));
    EXPECT_EQ(linesOf("x\r\n" + longLine), (QList<QByteArray>{"x", longLine}));
}

// A line over the limit ends the reading there, whether a line end follows it or not, and the reader
// gives nothing more after it; it is no read error.
TEST(LineReader, stopsAtALineOverTheLimit)
{
    const QByteArray over(zelt::engines::data_exchange::kMaxLineBytes + 1, 'a');
    for (const QByteArray &bytes : {"x\n" + over + "\ny\n", "x\r" + over, "x\r\n" + over + "\r"}) {
        QBuffer buffer;
        buffer.setData(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        LineReader reader(buffer);
        QByteArray line;
        ASSERT_TRUE(reader.next(line));
        EXPECT_EQ(line, "x");
        EXPECT_FALSE(reader.next(line));
        EXPECT_TRUE(reader.tooLong());
        EXPECT_FALSE(reader.failed());
        EXPECT_FALSE(reader.next(line));
    }
}

} // namespace
