/*
 * Checks the hand-written address scans against tables of lines and expected results.
 * scanAddresses reports each address it finds through a callback. passesRecordScheme accepts a
 * line only when an address opens it and a tab or the line end follows. recordOf splits such a
 * line into the address and the text after the first tab. Random lines, megabyte lines and the
 * fuzzer's stored inputs go through the fuzz harness feedImportFile, which must return an empty
 * problem text.
 */
#include "engines/data_exchange/address_scan.h"

#include "data_import_harness.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

namespace dx = zelt::engines::data_exchange;

// Collects the addresses in the order the callback reports them. Each byte becomes one Latin-1
// character, so non-ASCII bytes never turn into a single decoded character.
QStringList smartScan(const QByteArray &line)
{
    QStringList found;
    dx::scanAddresses(line, [&](QByteArrayView address) { found.append(QString::fromLatin1(address)); });
    return found;
}

TEST(AddressScan, smartDetectionFindsEveryAddressInAnyText)
{
    const struct
    {
        QByteArray line;
        QStringList found;
    } rows[] = {
        {"Ann <ann@example.org>, bob@mail.example.com; Cy@X.ORG", {u"ann@example.org"_s, u"bob@mail.example.com"_s, u"Cy@X.ORG"_s}},
        {"write to ann@example.org.", {u"ann@example.org"_s}},
        {"first.last-1_x@sub-1.example.co.uk", {u"first.last-1_x@sub-1.example.co.uk"_s}},
        {"no dot: ann@localhost, @example.org, ann@.org, ann@org.", {}},
        {"-ann@example.org", {u"ann@example.org"_s}},
        {"ann@example.org-", {u"ann@example.org"_s}},
        {"ann@example.org_x", {u"ann@example.org_x"_s}},
        {"a@b.c@d.e", {u"a@b.c"_s}},
        {"a@b@c.de", {u"b@c.de"_s}},
        {"\xC3\xA4nn@example.org \xE2\x80\x94 x@y.z\xC3\xA9", {u"nn@example.org"_s, u"x@y.z"_s}},
        {QByteArray("a@b.c\0d@e.fg", 12), {u"a@b.c"_s, u"d@e.fg"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        EXPECT_EQ(smartScan(row.line), row.found);
    }
}

// The address must start at the first byte and end at a tab or the line end. A leading space, a
// leading dot, a double dot or a second "@" makes the line fail.
TEST(AddressScan, recordSchemeCheckWantsAnAddressThenATabOrTheLineEnd)
{
    const struct
    {
        QByteArray line;
        bool passes;
    } rows[] = {
        {"ann@example.org", true},
        {"ann@example.org\tMrs\tAnn", true},
        {"ann@example.org\t", true},
        {"", false},
        {" ann@example.org", false},
        {"Ann ann@example.org", false},
        {"ann@example.org Mrs", false},
        {"ann+news@example.org\tMrs", true},
        {"o'neil{x}@example.org", true},
        {"ann..b@example.org", false},
        {".ann@example.org\tMrs", false},
        {"ann@example", false},
        {"ann@a..", true},
        {"ann@x.org@y.org", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        EXPECT_EQ(dx::passesRecordScheme(row.line), row.passes);
    }
}

// The last field of a line counts whether a tab or the line end closes it; a line with a trailing tab
// keeps the same fields.
TEST(AddressScan, recordKeepsEveryFieldUpToTheLineEnd)
{
    const struct
    {
        QByteArray line;
        std::optional<std::pair<QByteArray, QByteArray>> record;
    } rows[] = {
        {"ann@example.org\tMr\tAnn", {{"ann@example.org", "Mr\tAnn"}}},
        {"ann@example.org\tMr\tAnn\t", {{"ann@example.org", "Mr\tAnn\t"}}},
        {"ann@example.org\tMr", {{"ann@example.org", "Mr"}}},
        {"ann@example.org\t", {{"ann@example.org", ""}}},
        {"ann@example.org", {{"ann@example.org", ""}}},
        {"ann@example.org\t\t\t", {{"ann@example.org", "\t\t"}}},
        {"ann@example.org Mr", std::nullopt},
        // The record is the line's own address, every dot-atom character kept.
        {"ann+news@example.org	Mr	Ann", {{"ann+news@example.org", "Mr	Ann"}}},
        {"Ann ann@example.org	Mr	", std::nullopt},
        {"ann@example.org Mr	bob@example.org	Bob", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        const std::optional<dx::RecordLine> record = dx::recordOf(row.line);
        // This stops the test on a mismatch before the fields of an empty optional are read.
        ASSERT_EQ(record.has_value(), row.record.has_value());
        if (record) {
            EXPECT_EQ(record->address.toByteArray(), row.record->first);
            EXPECT_EQ(record->rest.toByteArray(), row.record->second);
        }
    }
}

// The scans are written by hand for speed; on lines short enough for the regular-expression engine
// they must give exactly what the patterns give. Random lines over the characters that matter.
TEST(AddressScan, agreesWithThePatternsOnRandomLines)
{
    // "@" and "." appear twice, so they are drawn twice as often. The NUL piece is built
    // explicitly because a string literal would give an empty array.
    const QList<QByteArray> pieces = {"a", "Z", "0", ".", "-", "_", "@", "@", ".", " ", "\t", ",", "<",
                                      "\xC3\xA9", "\xFF", QByteArray(1, '\0'), "ex", "org", "a.b", "+", "'", "=",
                                      "\"", "{"};
    // The fixed seed makes each run draw the same 30000 lines, so a failure can be repeated.
    QRandomGenerator random(20240501);
    for (int i = 0; i < 30000; ++i) {
        QByteArray line;
        // bounded(1, 24) gives 1 to 23 pieces per line.
        const int length = random.bounded(1, 24);
        for (int p = 0; p < length; ++p)
            line += pieces.at(random.bounded(int(pieces.size())));
        const QString problem = zelt::fuzz::feedImportFile(line);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

// A megabyte line costs one pass: nothing is lost to a match limit, and a line without "@" yields nothing.
TEST(AddressScan, megabyteLinesAreScannedWhole)
{
    // One mebibyte of 'k' contains no "@", so all three scans must find nothing.
    const QByteArray letters(1024 * 1024, 'k');
    EXPECT_EQ(smartScan(letters), QStringList());
    EXPECT_FALSE(dx::passesRecordScheme(letters));
    EXPECT_FALSE(dx::recordOf(letters).has_value());

    const QByteArray huge = letters + "@example.org";
    // The whole line, 1048576 letters plus the domain, is one address, so no limit may shorten the
    // match.
    EXPECT_EQ(smartScan(huge), QStringList{QString::fromLatin1(huge)});
    EXPECT_TRUE(dx::passesRecordScheme(huge));
    const std::optional<dx::RecordLine> record = dx::recordOf(huge + "\tMr\t");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->address.size(), huge.size());

    QByteArray many;
    for (int i = 0; i < 50000; ++i)
        many += "u" + QByteArray::number(i) + "@x.org ";
    const QStringList found = smartScan(many);
    ASSERT_EQ(found.size(), 50000);
    EXPECT_EQ(found.last(), QStringLiteral("u49999@x.org"));

    // A megabyte of "@" has no local part or domain, so nothing matches.
    QByteArray ats(1024 * 1024, '@');
    EXPECT_EQ(smartScan(ats), QStringList());
    EXPECT_TRUE(zelt::fuzz::feedImportFile(ats).isEmpty());
}

// Lists only regular files, sorted by name. A folder that does not exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

// Every input the fuzzer was seeded with or kept after a failure goes through its harness again.
TEST(AddressScan, inputsOfTheFuzzerStayConsistent)
{
    const QStringList seeds = filesIn(QStringLiteral(ZELT_DATA_EXCHANGE_FIXTURES_DIR "/fuzz-corpus"));
    // The seed corpus must not be empty, or the loop would pass without checking anything. The
    // crashes folder may be empty.
    ASSERT_FALSE(seeds.isEmpty());
    for (const QString &path : seeds + filesIn(QStringLiteral(ZELT_DATA_EXCHANGE_FIXTURES_DIR "/crashes"))) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString problem = zelt::fuzz::feedImportFile(file.readAll());
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

} // namespace
