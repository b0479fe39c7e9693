/*
 * Checks the pure formatting helpers of the data exchange with fixed inputs and exact expected
 * bytes or strings. It covers how appendProfile lays out one profile's ten values in each export
 * format, how personalFields splits the text after an address into nine fields, and how
 * kilobytesText renders a byte count.
 */
#include "engines/data_exchange/data_files.h"

#include <gtest/gtest.h>

namespace {

namespace dx = zelt::engines::data_exchange;
using Values = std::array<QString, dx::kExportFieldCount>;

// Appending to an empty buffer makes the result exactly one profile's bytes.
QByteArray layout(dx::ExportFormat format, const Values &values)
{
    QByteArray out;
    dx::appendProfile(out, format, values);
    return out;
}

// Markup is escaped in the XML layout only; a tab inside a value is a blank in every layout.
TEST(DataFiles, eachLayoutWritesTheTenValuesWithCarriageReturnsOnly)
{
    const Values ann = {QStringLiteral("ann@example.org"), QStringLiteral("Mrs"), QStringLiteral("Änn"),
                        QStringLiteral("Smith"), QStringLiteral("a<b&c>\"d"), QStringLiteral("tab\there"),
                        QString(), QString(), QString(), QStringLiteral("six")};
    EXPECT_EQ(layout(dx::ExportFormat::TabCrlf, ann),
              QByteArray("ann@example.org\tMrs\t\xC3\x84nn\tSmith\ta<b&c>\"d\ttab here\t\t\t\tsix\r"));
    EXPECT_EQ(layout(dx::ExportFormat::Crlf2Crlf, ann),
              QByteArray("ann@example.org\rMrs\r\xC3\x84nn\rSmith\ra<b&c>\"d\rtab here\r\r\r\rsix\r\r"));
    EXPECT_EQ(layout(dx::ExportFormat::Xml, ann),
              QByteArray("<Record>\r<EMailAddress>ann@example.org</EMailAddress>\r<Salutation>Mrs</Salutation>\r"
                         "<FirstName>\xC3\x84nn</FirstName>\r<LastName>Smith</LastName>\r"
                         "<CustomField1>a&lt;b&amp;c&gt;&quot;d</CustomField1>\r<CustomField2>tab here</CustomField2>\r"
                         "<CustomField3></CustomField3>\r<CustomField4></CustomField4>\r"
                         "<CustomField5></CustomField5>\r<CustomField6>six</CustomField6>\r</Record>\r"));

    // The fixed bytes of a profile whose ten values are empty.
    EXPECT_EQ(layout(dx::ExportFormat::TabCrlf, {}), QByteArray("\t\t\t\t\t\t\t\t\t\r"));
    // Ten values each closed by a CR, plus the record's closing CR, give eleven bytes.
    EXPECT_EQ(layout(dx::ExportFormat::Crlf2Crlf, {}), QByteArray(11, '\r'));
    // The 301 bytes break down as 9 for the opening tag line and 10 for the closing one, plus, per
    // field, twice the tag name plus 6. The ten names total 111 letters, so the fields add 2 × 111
    // + 60 = 282.
    EXPECT_EQ(layout(dx::ExportFormat::Xml, {}).size(), 301);
}

TEST(DataFiles, personalFieldsAreNinePiecesOfTheRest)
{
    // Fewer than nine pieces come back padded with empty strings. Pieces from the tenth on are
    // dropped. An empty piece between two tabs keeps its place.
    const struct
    {
        QString rest;
        QStringList fields;
    } rows[] = {
        {QStringLiteral("Mr\tAnn\t"), {QStringLiteral("Mr"), QStringLiteral("Ann"), {}, {}, {}, {}, {}, {}, {}}},
        {QStringLiteral("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t"),
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
          QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}},
        {QStringLiteral("\t\tSmith\t"), {{}, {}, QStringLiteral("Smith"), {}, {}, {}, {}, {}, {}}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(dx::personalFields(row.rest), row.fields) << row.rest.toStdString();
}

// The byte count is divided by 1024 and rounded to one decimal, so 52 gives .1 but 51 gives .0,
// and 1076 gives 1.1. Below one kilobyte the leading zero is dropped.
TEST(DataFiles, kilobytesHaveOneDecimalAndNoLeadingZero)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } rows[] = {{0, ".0"},          {51, ".0"},         {52, ".1"},      {470, ".5"},
                {1023, "1.0"},      {1024, "1.0"},      {2560, "2.5"},   {1536000, "1500.0"},
                {10 * 1024 * 1024, "10240.0"}, {1075, "1.0"}, {1076, "1.1"}};
    for (const auto &row : rows)
        EXPECT_EQ(dx::kilobytesText(row.bytes).toStdString(), row.text) << row.bytes;
}

} // namespace
