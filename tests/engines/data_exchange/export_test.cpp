/*
 * Runs whole exports against five fixed profiles and checks the target file's bytes, the reported
 * statuses and the statistics text left in the shared dictionary. Every run goes through the
 * fixture's run(), which first clears the statuses and the dictionary and then hands each status
 * to an optional callback, so a test can request cancellation at a chosen point. A successful run
 * reports 210 then 89. The tests also cover an empty result, cancellation (99), file errors (95)
 * and a failed select (98), and what each leaves on disk.
 */
#include "data_exchange_fixture.h"

#include "engines/data_exchange/data_files.h"
#include "engines/data_exchange/export_run.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace zelt::test {
namespace {

namespace dx = engines::data_exchange;

class Export : public DataExchangeTest
{
protected:
    void SetUp() override
    {
        DataExchangeTest::SetUp();
        // Stored in this order; the export writes in the table's order.
        add(u"ann@x.org"_s, u"Mrs"_s, u"Ann"_s, entry(u"News"_s), u"English"_s, u"OK"_s);
        // Bob's only News entry has state OPTIN, so a filter for list News leaves him out.
        add(u"bob@x.org"_s, u"Mr"_s, u"Bob"_s, entry(u"News"_s, u"OPTIN"_s), u"English"_s, u"OK"_s);
        // Cy has no salutation, and his list ClubNews merely contains News as text.
        add(u"cy@x.org"_s, QString(), u"Cy"_s, entry(u"ClubNews"_s), u"German"_s, u"OK"_s);
        // Dan's first name holds markup, and his News entry stands behind another one, so a list
        // match must look past the first entry.
        add(u"dan@x.org"_s, u"Mr"_s, u"D<a&n>"_s, entry(u"Other"_s) + entry(u"News"_s), u"German"_s, u"DISABLED"_s);
        // Eve has no SubscribedLists value, so only the all-lists filter can take her.
        add(u"eve@x.org"_s, u"Ms"_s, u"Eve"_s, QString(), u"English"_s, u"BLOCKED"_s);
    }
    // Salutation and SubscribedLists are set only for non-null arguments and stay NULL otherwise.
    // Every profile gets CustomField6 = six, so each layout's last field is visible. Each insert
    // is committed at once so the run's separate connection can read it.
    static void add(const QString &address, const QString &salutation, const QString &firstName,
                    const QString &subscribed, const QString &language, const QString &status)
    {
        sql::Record record{{u"EMailAddress"_s, address},     {u"FirstName"_s, firstName},
                           {u"Language"_s, language},        {u"ProfileStatus"_s, status},
                           {u"CustomField6"_s, u"six"_s}};
        if (!salutation.isNull())
            record.set(u"Salutation"_s, salutation);
        if (!subscribed.isNull())
            record.set(u"SubscribedLists"_s, subscribed);
        ASSERT_TRUE(App::DBUserProfiles().insertRecord(u"UserProfiles"_s, record));
        ASSERT_TRUE(App::DBUserProfiles().commit());
    }
    // Only the target path and the layout are set; the filters keep ExportJob's defaults.
    static dx::ExportJob job(const QString &path, dx::ExportFormat format = dx::ExportFormat::TabCrlf)
    {
        dx::ExportJob job;
        job.targetPath = path;
        job.format = format;
        return job;
    }
    // Each status is recorded before onStatus sees it, so a callback can set a cancellation
    // request exactly when a given status appears.
    void run(const dx::ExportJob &job, const std::function<void(int)> &onStatus = {})
    {
        m_statuses.clear();
        m_communication.reset();
        dx::runExport(job, m_communication, m_profiles, [&](int status) {
            m_statuses.append(status);
            if (onStatus)
                onStatus(status);
        });
    }
    QString text() const { return m_communication.text(u"StatisticsOutput"_s); }

    QList<int> m_statuses;
    platform::SharedDictionary m_communication;
};

// The expected Tab/CRLF line of a fixture profile has address, salutation and first name, then six
// empty fields (LastName, CustomField1 to 5), then six, closed by one CR. That makes seven tabs
// after the first name.
QByteArray tabLine(const char *address, const char *salutation, const char *firstName)
{
    return QByteArray(address) + '\t' + salutation + '\t' + firstName + "\t\t\t\t\t\t\tsix\r";
}

// The filters: "all lists" takes profiles without any subscription too; a list takes exactly its own
// entries in state "OK" ("ClubNews" is not "News", "OPTIN" does not count); language and status narrow.
TEST_F(Export, filtersSelectTheProfilesByListLanguageAndStatus)
{
    const QByteArray ann = tabLine("ann@x.org", "Mrs", "Ann");
    const QByteArray bob = tabLine("bob@x.org", "Mr", "Bob");
    // Cy's NULL salutation is written as an empty field.
    const QByteArray cy = tabLine("cy@x.org", "", "Cy");
    // In the Tab layout the markup is written unescaped.
    const QByteArray dan = tabLine("dan@x.org", "Mr", "D<a&n>");
    const QByteArray eve = tabLine("eve@x.org", "Ms", "Eve");
    // Each row lists the expected bytes. List News yields ann and dan, while German yields cy and
    // dan. Active yields the three OK profiles, and Disabled with News and German yields dan
    // alone.
    const struct
    {
        const char *name;
        bool allLists;
        const char *list;
        const char *language; // nullptr: all languages
        dx::ExportStatus status;
        QByteArray bytes;
    } rows[] = {
        {"everything", true, "", nullptr, dx::ExportStatus::Any, ann + bob + cy + dan + eve},
        {"list News", false, "News", nullptr, dx::ExportStatus::Any, ann + dan},
        {"list news, any case", false, "news", nullptr, dx::ExportStatus::Any, ann + dan},
        {"list ClubNews", false, "ClubNews", nullptr, dx::ExportStatus::Any, cy},
        {"German", true, "", "German", dx::ExportStatus::Any, cy + dan},
        {"active", true, "", nullptr, dx::ExportStatus::Active, ann + bob + cy},
        {"disabled on News", false, "News", "German", dx::ExportStatus::Disabled, dan},
        {"blocked", true, "", nullptr, dx::ExportStatus::Blocked, eve},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = m_home.filePath(u"out.txt"_s);
        // The target is removed each round because an export appends; otherwise earlier rows'
        // bytes would remain.
        QFile::remove(path);
        dx::ExportJob filtered = job(path);
        filtered.allLists = row.allLists;
        filtered.list = QLatin1String(row.list);
        filtered.allLanguages = !row.language;
        filtered.language = QLatin1String(row.language);
        filtered.status = row.status;
        run(filtered);
        EXPECT_EQ(m_statuses, (QList<int>{210, 89}));
        EXPECT_EQ(contents(path), row.bytes);
        // The expected count is the number of CRs, since each Tab/CRLF profile ends with exactly
        // one.
        EXPECT_EQ(text(), u"Target file for data export: out.txt -> "_s +
                              dx::kilobytesText(row.bytes.size()) +
                              u" KB\n\nTotal number of exported profiles: "_s +
                              QString::number(row.bytes.count('\r')) +
                              u"\nOutput format used for export: Tab/CRLF\n\nTask successfully completed; found "
                              u"profiles have been saved to the target file."_s);
    }
}

// Each layout is appended behind what the file held; the size in the result counts the whole file.
TEST_F(Export, layoutsAreAppendedBehindEarlierContent)
{
    const struct
    {
        dx::ExportFormat format;
        const char *name;
        QByteArray ann;
    } rows[] = {
        {dx::ExportFormat::TabCrlf, "Tab/CRLF", tabLine("ann@x.org", "Mrs", "Ann")},
        {dx::ExportFormat::Crlf2Crlf, "CRLF/2CRLF", "ann@x.org\rMrs\rAnn\r\r\r\r\r\r\rsix\r\r"},
        {dx::ExportFormat::Xml, "XML",
         "<Record>\r<EMailAddress>ann@x.org</EMailAddress>\r<Salutation>Mrs</Salutation>\r<FirstName>Ann</FirstName>\r"
         "<LastName></LastName>\r<CustomField1></CustomField1>\r<CustomField2></CustomField2>\r"
         "<CustomField3></CustomField3>\r<CustomField4></CustomField4>\r<CustomField5></CustomField5>\r"
         "<CustomField6>six</CustomField6>\r</Record>\r"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // These 2000 bytes must survive in front of whatever the export appends.
        const QByteArray earlier(2000, 'x');
        const QString path = file(u"earlier.dat"_s, earlier);
        // Only ann is on News in English (bob's entry is OPTIN, dan is German), so each run
        // appends one profile.
        dx::ExportJob english = job(path, row.format);
        english.allLists = false;
        english.list = u"News"_s;
        english.allLanguages = false;
        english.language = u"English"_s;
        run(english);
        // The second run appends again instead of replacing, so the file ends with two copies of
        // ann.
        run(english);
        EXPECT_EQ(contents(path), earlier + row.ann + row.ann);
        // The size covers the earlier bytes plus both copies, while the count is this run's single
        // profile.
        EXPECT_TRUE(text().startsWith(u"Target file for data export: earlier.dat -> "_s +
                                      dx::kilobytesText(earlier.size() + 2 * row.ann.size()) +
                                      u" KB\n\nTotal number of exported profiles: 1\nOutput format used for export: "_s +
                                      QLatin1String(row.name) + u"\n\n"_s));
    }
}

// An export that finds nothing, is cancelled or fails leaves the target as it was: earlier content kept,
// a file the run made removed.
TEST_F(Export, theTargetKeepsItsEarlierContentUnlessTheExportSucceeds)
{
    // The path is set per round; list Nobody matches no stored entry, so the run ends at 89 with
    // the no-profiles text.
    dx::ExportJob nobody = job({});
    nobody.allLists = false;
    nobody.list = u"Nobody"_s;
    const QString existing = file(u"existing.txt"_s, "kept\r");
    const QString created = m_home.filePath(u"created.txt"_s);
    // One path holds a file before the run and one has none; both must end as they started.
    for (const QString &path : {existing, created}) {
        SCOPED_TRACE(path.toStdString());
        nobody.targetPath = path;
        run(nobody);
        EXPECT_EQ(m_statuses, (QList<int>{210, 89}));
        EXPECT_EQ(text(), u"No profiles found that match the export criteria."_s);

        // A cancellation with the last profile written still ends with 99 and takes the profiles out.
        run(job(path), [this](int status) {
            // The request is set while 210 is being reported, so the run ends with 99 and writes
            // no statistics text.
            if (status == 210)
                m_communication.set(u"UserCancellationRequest"_s, true);
        });
        EXPECT_EQ(m_statuses, (QList<int>{210, 99}));
        EXPECT_FALSE(m_communication.contains(u"StatisticsOutput"_s));
        // The dictionary's progress stays at 20 after this cancelled run.
        EXPECT_DOUBLE_EQ(m_communication.value(u"Progress"_s).toDouble(), 20.0);
    }
    // After both rounds on both paths, the earlier content is intact and no new file exists.
    EXPECT_EQ(contents(existing), QByteArray("kept\r"));
    EXPECT_FALSE(QFileInfo::exists(created));
}

// A target that cannot be opened or written is never a success: 95 with the file and the reason, logged
// and shown; a select that fails ends with 98. Neither leaves a file behind.
TEST_F(Export, failuresAreReportedAndLeaveNoFile)
{
    const struct
    {
        const char *name;
        // Each target fails differently. /dev/full opens but rejects every write for lack of
        // space, the missing folder blocks opening, and Workspace is a folder, which cannot be
        // opened as a file.
        QString path;
    } targets[] = {
        {"full device", u"/dev/full"_s},
        {"missing folder", m_home.filePath(u"no/such/folder/out.txt"_s)},
        {"a folder", m_home.filePath(u"Workspace"_s)},
    };
    for (const auto &target : targets) {
        SCOPED_TRACE(target.name);
        // Cleared so that each target must add exactly one shown message.
        m_shown.clear();
        run(job(target.path));
        // Only the last status is checked, but 89 must never appear among them.
        EXPECT_EQ(m_statuses.last(), 95);
        EXPECT_FALSE(m_statuses.contains(89));
        EXPECT_TRUE(text().startsWith(u"Sorry, this file could not be opened, read or written: "_s + target.path + u"\n"_s))
            << text().toStdString();
        ASSERT_EQ(m_shown.size(), 1);
        EXPECT_TRUE(m_shown.first().startsWith(u"ThreadDataExport.Run: Serious error while writing export file... "_s));
    }
    // The failed open must not have created the file or its folders.
    EXPECT_FALSE(QFileInfo::exists(targets[1].path));

    m_shown.clear();
    // Closing the run's connection makes its select fail; 210 is still reported first, then 98,
    // and the target is never created.
    m_profiles.close();
    const QString path = m_home.filePath(u"unused.txt"_s);
    run(job(path));
    EXPECT_EQ(m_statuses, (QList<int>{210, 98}));
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.first().startsWith(u"ThreadDataExport.Run: DB engine error... "_s));
}

} // namespace
} // namespace zelt::test
