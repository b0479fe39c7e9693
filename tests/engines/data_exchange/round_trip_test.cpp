#include "data_exchange_fixture.h"

#include "engines/data_exchange/data_files.h"
#include "engines/data_exchange/export_run.h"
#include "engines/data_exchange/import_run.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// Files the export writes, read back: by the import, and by a reader of their layout. Whatever a profile
// holds, every value stays inside its own field and record.
namespace zelt::test {
namespace {

namespace dx = engines::data_exchange;
using Values = std::array<QString, dx::kExportFieldCount>;

const QStringList kColumns = [] {
    QStringList columns;
    for (const char *column : dx::kExportColumns)
        columns.append(QLatin1String(column));
    return columns;
}();

class RoundTrip : public DataExchangeTest
{
protected:
    static void store(const Values &values)
    {
        sql::Record record{{u"SubscribedLists"_s, entry(u"News"_s)}, {u"Language"_s, u"English"_s},
                           {u"ProfileStatus"_s, u"OK"_s}};
        for (int i = 0; i < dx::kExportFieldCount; ++i)
            record.set(kColumns.at(i), values[i]);
        ASSERT_TRUE(App::DBUserProfiles().insertRecord(u"UserProfiles"_s, record));
        ASSERT_TRUE(App::DBUserProfiles().commit());
    }
    static void clearProfiles()
    {
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        ASSERT_TRUE(App::DBUserProfiles().commit());
    }
    // Exports every profile in the layout into a new file; its bytes.
    QByteArray exportAll(dx::ExportFormat format)
    {
        const QString path = m_home.filePath(u"export.txt"_s);
        QFile::remove(path);
        dx::ExportJob job;
        job.targetPath = path;
        job.format = format;
        platform::SharedDictionary communication;
        dx::runExport(job, communication, m_profiles);
        EXPECT_EQ(communication.integer(u"Status"_s), 89);
        return contents(path);
    }
    // Imports the bytes into the empty table; the run's last status.
    int importAll(const QByteArray &bytes, dx::ImportTask task)
    {
        dx::ImportJob job;
        job.sourcePath = file(u"import.txt"_s, bytes);
        job.task = task;
        job.list = u"News"_s;
        job.language = u"English"_s;
        job.timeStamp = u"2026-05-04 12:30:00"_s;
        platform::SharedDictionary communication;
        dx::runImport(job, communication, m_profiles, {});
        return int(communication.integer(u"Status"_s));
    }
    static QStringList rows(const QList<Values> &profiles)
    {
        QStringList rows;
        for (const Values &values : profiles)
            rows.append(QStringList(values.cbegin(), values.cend()).join(u'|'));
        return rows;
    }
    static QStringList addresses(const QList<Values> &profiles)
    {
        QStringList addresses;
        for (const Values &values : profiles)
            addresses.append(values[0]);
        return addresses;
    }
};

// The records of an export in the XML layout, read by an XML reader: each record's ten elements in
// order, or nothing when the file is not well-formed or holds anything else.
std::optional<QList<Values>> xmlRecords(const QByteArray &bytes)
{
    QXmlStreamReader xml("<Export>" + bytes + "</Export>");
    QList<Values> records;
    if (!xml.readNextStartElement() || xml.name() != u"Export"_s)
        return std::nullopt;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"Record"_s)
            return std::nullopt;
        Values values;
        int field = 0;
        while (xml.readNextStartElement()) {
            if (field >= dx::kExportFieldCount || xml.name() != kColumns.at(field))
                return std::nullopt;
            values[field++] = xml.readElementText();
        }
        if (field != dx::kExportFieldCount)
            return std::nullopt;
        records.append(values);
    }
    if (xml.hasError())
        return std::nullopt;
    return records;
}

// The records of an export in a line layout: ten values per line (tab layout) or per block of ten lines
// and an empty one; nothing when a record has another shape.
std::optional<QList<Values>> lineRecords(const QByteArray &bytes, dx::ExportFormat format)
{
    QList<QByteArray> lines = bytes.split(dx::kFileLineEnd);
    if (lines.isEmpty() || !lines.takeLast().isEmpty())
        return std::nullopt;
    QList<Values> records;
    const auto take = [&records](const QList<QByteArray> &fields) {
        if (fields.size() != dx::kExportFieldCount)
            return false;
        Values values;
        for (int i = 0; i < dx::kExportFieldCount; ++i)
            values[i] = QString::fromUtf8(fields.at(i));
        records.append(values);
        return true;
    };
    if (format == dx::ExportFormat::TabCrlf) {
        for (const QByteArray &line : lines) {
            if (!take(line.split('\t')))
                return std::nullopt;
        }
        return records;
    }
    constexpr int kLinesPerRecord = dx::kExportFieldCount + 1;
    if (lines.size() % kLinesPerRecord != 0)
        return std::nullopt;
    for (qsizetype from = 0; from < lines.size(); from += kLinesPerRecord) {
        if (!lines.at(from + dx::kExportFieldCount).isEmpty() || !take(lines.mid(from, dx::kExportFieldCount)))
            return std::nullopt;
    }
    return records;
}

const QList<Values> kPlainProfiles = {
    {u"ann@x.org"_s, u"Mrs"_s, u"Änne"_s, u"Smith"_s, u"Berlin"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s, u"Last"_s},
    {u"Bob.Jones@Mail.x.org"_s, u""_s, u"Bob"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"six"_s},
    {u"cy@x.org"_s, u"Ms"_s, u"Cy"_s, u"Lee"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s},
    {u"dan@x.org"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s},
};

// An export read back by the import gives the profiles that were exported: the record task takes every
// field of the tab layout, the last one included; the other layouts are refused by the record task and
// give their addresses to smart detection. Every layout reads back whole with its own reader.
TEST_F(RoundTrip, exportedProfilesComeBackFromTheImport)
{
    for (const Values &values : kPlainProfiles)
        store(values);
    const struct
    {
        dx::ExportFormat format;
        const char *name;
    } layouts[] = {
        {dx::ExportFormat::TabCrlf, "Tab/CRLF"},
        {dx::ExportFormat::Crlf2Crlf, "CRLF/2CRLF"},
        {dx::ExportFormat::Xml, "XML"},
    };
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QByteArray bytes = exportAll(layout.format);
        const std::optional<QList<Values>> read = layout.format == dx::ExportFormat::Xml
                                                      ? xmlRecords(bytes)
                                                      : lineRecords(bytes, layout.format);
        ASSERT_TRUE(read.has_value()) << bytes.toStdString();
        EXPECT_EQ(rows(*read), rows(kPlainProfiles));

        clearProfiles();
        if (layout.format == dx::ExportFormat::TabCrlf) {
            EXPECT_EQ(importAll(bytes, dx::ImportTask::RecordScheme), 89);
            EXPECT_EQ(storedProfiles(kColumns), rows(kPlainProfiles));
        } else {
            EXPECT_EQ(importAll(bytes, dx::ImportTask::RecordScheme), 96);
            EXPECT_EQ(importAll(bytes, dx::ImportTask::SmartDetection), 89);
            EXPECT_EQ(storedProfiles({u"EMailAddress"_s}), addresses(kPlainProfiles));
        }
        clearProfiles();
        for (const Values &values : kPlainProfiles)
            store(values);
    }
}

// Values a subscription request or an older installation may have stored: markup that would forge
// elements, quotes, tabs, line ends and control characters that would shift fields, and the
// non-characters U+FFFE and U+FFFF, which no XML document may hold. Every layout stays well-formed with
// one record per profile; markup and characters beyond the first plane come back unchanged, each
// separator and non-character as a blank.
TEST_F(RoundTrip, hostileValuesStayInsideTheirFields)
{
    const Values hostile = {
        u"ann@x.org"_s,
        u"tab\there"_s,
        u"a & b < c > d \"q\" 'e' &amp;"_s,
        u"x</LastName><EMailAddress>forged@example.org</EMailAddress><LastName>y"_s,
        u"line\rend\nnext\r\nx"_s,
        QString::fromUtf8("nul\0ctl\x01\x1F\x7F.", 11),
        u"sep\u2028par\u2029nel\u0085end\uFFFEnon\uFFFFc 😀"_s,
        u"]]><![CDATA[x"_s,
        u"<?xml?><!-- -->"_s,
        u"\t\r\n"_s,
    };
    const Values cleaned = {
        u"ann@x.org"_s,
        u"tab here"_s,
        u"a & b < c > d \"q\" 'e' &amp;"_s,
        u"x</LastName><EMailAddress>forged@example.org</EMailAddress><LastName>y"_s,
        u"line end next  x"_s,
        u"nul ctl   ."_s,
        u"sep par nel end non c 😀"_s,
        u"]]><![CDATA[x"_s,
        u"<?xml?><!-- -->"_s,
        u"   "_s,
    };
    const Values plain = kPlainProfiles.first();
    const QList<Values> expected = {cleaned, {u"bob@x.org"_s, plain[1], plain[2], plain[3], plain[4], plain[5],
                                              plain[6], plain[7], plain[8], plain[9]}};
    store(hostile);
    store(expected.last());

    const QByteArray xml = exportAll(dx::ExportFormat::Xml);
    const std::optional<QList<Values>> fromXml = xmlRecords(xml);
    ASSERT_TRUE(fromXml.has_value()) << xml.toStdString();
    EXPECT_EQ(rows(*fromXml), rows(expected));

    for (const dx::ExportFormat format : {dx::ExportFormat::TabCrlf, dx::ExportFormat::Crlf2Crlf}) {
        SCOPED_TRACE(int(format));
        const QByteArray bytes = exportAll(format);
        const std::optional<QList<Values>> read = lineRecords(bytes, format);
        ASSERT_TRUE(read.has_value()) << bytes.toStdString();
        EXPECT_EQ(rows(*read), rows(expected));
    }

    const QByteArray tab = exportAll(dx::ExportFormat::TabCrlf);
    clearProfiles();
    EXPECT_EQ(importAll(tab, dx::ImportTask::RecordScheme), 89);
    EXPECT_EQ(storedProfiles(kColumns), rows(expected));
}

} // namespace
} // namespace zelt::test
