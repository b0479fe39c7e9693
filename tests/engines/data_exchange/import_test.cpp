#include "data_exchange_fixture.h"

#include "engines/data_exchange/import_run.h"
#include "engines/data_exchange/line_reader.h"
#include "platform/app_state.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace zelt::test {
namespace {

namespace dx = engines::data_exchange;
using dx::ImportTask;

const QString kStamp = u"2026-05-04 12:30:00"_s;

struct Outcome
{
    void clear()
    {
        statuses.clear();
        communication.reset();
        published.reset();
    }

    QList<int> statuses;
    platform::SharedDictionary communication;
    std::shared_ptr<const dx::FoundAddresses> published;

    QString text() const { return communication.text(u"StatisticsOutput"_s); }
    double progress() const { return communication.value(u"Progress"_s, -1.0).toDouble(); }
};

class Import : public DataExchangeTest
{
protected:
    // Imports path into list "News" with language "German"; onStatus may act on a status as it is written.
    void run(const QString &path, ImportTask task, bool testRun = false, const QString &list = u"News"_s,
             const std::function<void(int, Outcome &)> &onStatus = {})
    {
        dx::ImportJob job;
        job.sourcePath = path;
        job.task = task;
        job.list = list;
        job.language = u"German"_s;
        job.testRun = testRun;
        job.timeStamp = kStamp;
        dx::runImport(
            job, m_outcome.communication, m_profiles,
            [this](std::shared_ptr<const dx::FoundAddresses> found) { m_outcome.published = std::move(found); },
            [&](int status) {
                m_outcome.statuses.append(status);
                if (onStatus)
                    onStatus(status, m_outcome);
            });
    }
    static QStringList subscriptions()
    {
        return storedProfiles({u"EMailAddress"_s, u"SubscribedLists"_s});
    }

    Outcome m_outcome;
};

// The statistics text; longLines is the number of lines with more fields than a record holds.
QString statistics(const QString &file, const char *size, int found, int added, int existing,
                   const char *closing, int longLines = 0)
{
    return u"Source file used for data import: "_s + file + u" -> "_s + QLatin1String(size) +
           u" KB\n\nTotal number of e-mail addresses found in source file: "_s + QString::number(found) +
           u"\n     ...new profiles: "_s + QString::number(added) +
           u"\n     ...already existing profiles, but not subscribed to the selected list: "_s +
           QString::number(existing) +
           (longLines > 0
                ? u"\nLines with more than ten fields (the fields after the tenth were not taken): "_s +
                      QString::number(longLines)
                : QString()) +
           u"\n\n"_s + QLatin1String(closing);
}

const char *const kCompleted = "Task successfully completed; database has been updated.";
const char *const kUpToDate = "The database is already up to date.";
const char *const kTestRun = "Test run - no changes to the database have been made.";
const char *const kInvalidFormat =
    "The source file's data format does not match the chosen scheme. I can't understand it.";

// Smart detection into an empty table: every address new, one spelling per address (the first seen), the
// personal columns left without a value, the run's date on everything written.
TEST_F(Import, smartDetectionIntoAnEmptyTableMakesEveryAddressNew)
{
    const QString path = file(u"people.txt"_s, "\xEF\xBB\xBFHi <Ann@Example.org>, bob@x.org\r\n\r\nANN@example.ORG\rcy@x.org");
    run(path, ImportTask::SmartDetection);

    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 114, 89}));
    EXPECT_EQ(m_outcome.text(), statistics(u"people.txt"_s, ".1", 3, 3, 0, kCompleted));
    EXPECT_DOUBLE_EQ(m_outcome.progress(), 100.0);
    EXPECT_EQ(storedProfiles({u"EMailAddress"_s, u"Salutation"_s, u"CustomField6"_s, u"SubscribedLists"_s,
                              u"Language"_s, u"ProfileStatus"_s, u"Deliverability"_s, u"AdditionDate"_s,
                              u"UpdateDate"_s}),
              (QStringList{
                  u"Ann@Example.org|∅|∅|News,OK,2026-05-04 12:30:00||German|OK|100|2026-05-04 12:30:00|2026-05-04 12:30:00"_s,
                  u"bob@x.org|∅|∅|News,OK,2026-05-04 12:30:00||German|OK|100|2026-05-04 12:30:00|2026-05-04 12:30:00"_s,
                  u"cy@x.org|∅|∅|News,OK,2026-05-04 12:30:00||German|OK|100|2026-05-04 12:30:00|2026-05-04 12:30:00"_s,
              }));
    EXPECT_FALSE(m_outcome.published);
}

// The record task against stored profiles: an address matches its profile whatever the letter case; a
// profile on the list in any state is left alone; a label inside a longer label or inside a date is no
// entry of the list; an existing profile keeps its fields and gains one entry at the end.
TEST_F(Import, recordTaskSortsAddressesByTheirProfilesEntries)
{
    addProfile(u"ann@x.org"_s, u"Ann"_s, entry(u"News"_s, u"OPTOUT"_s));
    addProfile(u"bob@x.org"_s, u"Bob"_s, entry(u"Newsletter"_s) + entry(u"Other"_s, u"OPTIN"_s));
    addProfile(u"dan@x.org"_s, u"Dan"_s, QString());
    const QString path = file(u"records.txt"_s,
                              "BOB@x.org\tMr\tRobert\t\n"
                              "ann@x.org\tMrs\tAnna\t\n"
                              "cy@x.org\tMs\tCy\tLee\tc1\tc2\tc3\tc4\tc5\tc6\tc7\t\n"
                              "dan@x.org\n"
                              "eve@x.org\tMs\n");
    run(path, ImportTask::RecordScheme);

    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 112, 114, 89}));
    EXPECT_EQ(m_outcome.text(), statistics(u"records.txt"_s, ".1", 5, 2, 2, kCompleted, 1));
    EXPECT_EQ(storedProfiles({u"EMailAddress"_s, u"Salutation"_s, u"FirstName"_s, u"LastName"_s,
                              u"CustomField1"_s, u"CustomField6"_s, u"SubscribedLists"_s, u"UpdateDate"_s}),
              (QStringList{
                  u"ann@x.org|Dear|Ann|Smith|∅|∅|News,OPTOUT,2026-12-01 10:00:00||∅"_s,
                  u"bob@x.org|Dear|Bob|Smith|∅|∅|Newsletter,OK,2026-12-01 10:00:00|Other,OPTIN,2026-12-01 "
                  u"10:00:00|News,OK,2026-05-04 12:30:00||∅"_s,
                  u"dan@x.org|Dear|Dan|Smith|∅|∅|News,OK,2026-05-04 12:30:00||∅"_s,
                  u"cy@x.org|Ms|Cy|Lee|c1|c6|News,OK,2026-05-04 12:30:00||2026-05-04 12:30:00"_s,
                  u"eve@x.org|Ms|||||News,OK,2026-05-04 12:30:00||2026-05-04 12:30:00"_s,
              }));
}

// A field closed by the line end is a field like one closed by a tab, with every kind of line end; a
// line of an address alone is a profile without personal fields; a control character or a character XML
// cannot carry (U+FFFE, U+FFFF) in a field is stored as a blank.
TEST_F(Import, recordTaskKeepsTheFieldThatEndsTheLine)
{
    const QString path = file(u"people.txt"_s, "ann@x.org\tMrs\tAnn\tSmith\tBerlin\r\n"
                                               "bob@x.org\tMr\tBob\tJones\tParis\n"
                                               "cy@x.org\tMs\tCy\tLee\tRome\r"
                                               "dan@x.org\tMr\tDan\tKay\tOslo\t\n"
                                               "eve@x.org\n"
                                               "fay@x.org\t\x01Ms\tF\x7F"
                                               "ay\t\tLima\xC2\x85Peru\tx\xEF\xBF\xBEy\xEF\xBF\xBFz");
    run(path, ImportTask::RecordScheme);

    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 114, 89}));
    EXPECT_EQ(storedProfiles({u"EMailAddress"_s, u"Salutation"_s, u"FirstName"_s, u"LastName"_s,
                              u"CustomField1"_s, u"CustomField2"_s, u"CustomField6"_s}),
              (QStringList{
                  u"ann@x.org|Mrs|Ann|Smith|Berlin||"_s,
                  u"bob@x.org|Mr|Bob|Jones|Paris||"_s,
                  u"cy@x.org|Ms|Cy|Lee|Rome||"_s,
                  u"dan@x.org|Mr|Dan|Kay|Oslo||"_s,
                  u"eve@x.org|∅|∅|∅|∅|∅|∅"_s,
                  u"fay@x.org| Ms|F ay||Lima Peru|x y z|"_s,
              }));
}

// A line far longer than any data file is refused as a format failure, in either task and wherever it
// stands, before the database is read; nothing found before it counts.
TEST_F(Import, aLineOverTheLimitIsAFormatFailure)
{
    const QByteArray over(dx::kMaxLineBytes + 1, 'k');
    const struct
    {
        const char *name;
        QByteArray bytes;
        ImportTask task;
        QList<int> statuses;
    } rows[] = {
        {"smart, at the end", "ann@x.org bob@x.org\n" + over, ImportTask::SmartDetection, {110, 111, 96}},
        {"smart, in the middle", "ann@x.org\n" + over + "\nbob@x.org\n", ImportTask::SmartDetection, {110, 111, 96}},
        {"record, an address's fields", "ann@x.org\t" + over + "\r\n", ImportTask::RecordScheme, {110, 96}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_outcome.clear();
        run(file(u"huge.txt"_s, row.bytes), row.task);
        EXPECT_EQ(m_outcome.statuses, row.statuses);
        EXPECT_EQ(m_outcome.text(), statistics(u"huge.txt"_s, "1024.0", 0, 0, 0,
                                               "The source file's data format does not match the chosen "
                                               "scheme. I can't understand it."));
    }
    EXPECT_TRUE(subscriptions().isEmpty());
}

// A record file with a line that is not UTF-8 (saved as Latin-1, say) is a format failure before
// anything is written, for a test run too, and the log names the first such line; a line whose text
// holds a replacement character encoded as UTF-8 is text like any other. Smart detection takes only
// addresses, which are ASCII, so it reads such a file without storing anything of its other bytes.
TEST_F(Import, aRecordLineThatIsNotUtf8IsAFormatFailure)
{
    const QByteArray good = "ann@x.org\tFrau\tAnn\t\n";
    const struct
    {
        const char *name;
        QByteArray bytes;
        int line;
        const char *size;
    } rows[] = {
        {"Latin-1 umlauts", good + "bob@x.org\tHerr\tJ\xFCrgen\tM\xFCller\t\n" + "cy@x.org\tx\xE9\t\n", 2,
         ".1"},
        {"a sequence cut at the line end", good + good + "bob@x.org\tJ\xC3\n", 3, ".1"},
        {"an encoded surrogate", "bob@x.org\t\xED\xA0\x80\t\n" + good, 1, ".0"},
        {"an overlong form", good + "bob@x.org\t\xC0\xAF\t\n", 2, ".0"},
        {"after a CR line end", good + "cy@x.org\r\nbob@x.org\t\xFF\r", 3, ".0"},
    };
    for (const auto &row : rows) {
        for (const bool testRun : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (testRun ? ", test run" : ""));
            m_outcome.clear();
            m_shown.clear();
            const QString path = file(u"latin1.txt"_s, row.bytes);
            run(path, ImportTask::RecordScheme, testRun);
            EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 96}));
            EXPECT_EQ(m_outcome.text(), statistics(u"latin1.txt"_s, row.size, 0, 0, 0, kInvalidFormat));
            EXPECT_FALSE(m_outcome.published);
            // The line is logged and handed over for the notice at the job's end; no error window is asked
            // for.
            EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join(u'\n').toStdString();
            EXPECT_TRUE(
                logText().contains(u"ThreadDataImport.Run: Line "_s + QString::number(row.line) +
                                   u" of the source file is not UTF-8 text; nothing has been imported. "
                                   u"Save the file as UTF-8 and import it again... "_s +
                                   path));
            EXPECT_EQ(m_outcome.communication.integer(u"NotUtf8Line"_s, 0), row.line);
            EXPECT_TRUE(subscriptions().isEmpty());
        }
    }

    m_shown.clear();
    m_outcome.clear();
    run(file(u"latin1.txt"_s, rows[0].bytes), ImportTask::SmartDetection);
    EXPECT_EQ(m_outcome.statuses.last(), 89);
    EXPECT_EQ(storedProfiles({u"EMailAddress"_s, u"FirstName"_s}),
              (QStringList{u"ann@x.org|∅"_s, u"bob@x.org|∅"_s, u"cy@x.org|∅"_s}));

    m_outcome.clear();
    run(file(u"replacement.txt"_s, "dan@x.org\tHerr\tJ\xEF\xBF\xBDrgen\t\n"), ImportTask::RecordScheme);
    EXPECT_EQ(m_outcome.statuses.last(), 89);
    EXPECT_EQ(storedProfiles({u"EMailAddress"_s, u"FirstName"_s}).last(), u"dan@x.org|J\uFFFDrgen"_s);
    EXPECT_TRUE(m_shown.isEmpty());
}

// Fields after the tenth are not taken; the result of the run, test run or not, says how many lines had
// text in such fields and the log names the first of them. Empty fields there (a closing tab) lose
// nothing and do not count. What is stored is the first nine fields, as always.
TEST_F(Import, linesWithMoreFieldsThanARecordAreCounted)
{
    const QByteArray nine = "\t1\t2\t3\t4\t5\t6\t7\t8\t9";
    const QString path =
        file(u"wide.txt"_s, "ann@x.org" + nine + "\t10\n" + "bob@x.org" + nine + "\t\n" + "cy@x.org" + nine +
                                "\t\t\t\n" + "dan@x.org\ta\t\t\t\t\t\t\t\t\t\tx\r\n" + "eve@x.org\tMs\n");
    const QString logged =
        u"ThreadDataImport.Run: 2 line(s) of the source file have more than ten fields; the "
        u"fields after the tenth were not taken. Line numbers: 1, 4... "_s +
        path;

    run(path, ImportTask::RecordScheme, true);
    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 88}));
    EXPECT_EQ(m_outcome.text(), statistics(u"wide.txt"_s, ".1", 5, 5, 0, kTestRun, 2));
    EXPECT_EQ(logText().count(logged), 1);

    m_outcome.clear();
    run(path, ImportTask::RecordScheme);
    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 114, 89}));
    EXPECT_EQ(m_outcome.text(), statistics(u"wide.txt"_s, ".1", 5, 5, 0, kCompleted, 2));
    EXPECT_EQ(logText().count(logged), 2);
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_EQ(storedProfiles({u"EMailAddress"_s, u"Salutation"_s, u"FirstName"_s, u"CustomField6"_s}),
              (QStringList{u"ann@x.org|1|2|9"_s, u"bob@x.org|1|2|9"_s, u"cy@x.org|1|2|9"_s,
                           u"dan@x.org|a||"_s, u"eve@x.org|Ms||"_s}));

    // Nothing to do still counts the lines; of many lines the log names the first ten.
    QByteArray many;
    for (int i = 1; i <= 12; ++i)
        many += "ann@x.org" + nine + "\t10\t11\n";
    m_outcome.clear();
    const QString manyPath = file(u"many.txt"_s, many);
    run(manyPath, ImportTask::RecordScheme);
    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 112, 87}));
    EXPECT_EQ(m_outcome.text(), statistics(u"many.txt"_s, ".4", 1, 0, 0, kUpToDate, 12));
    EXPECT_TRUE(
        logText().contains(u"ThreadDataImport.Run: 12 line(s) of the source file have more than ten "
                           u"fields; the fields after the tenth were not taken. First line numbers: 1, "
                           u"2, 3, 4, 5, 6, 7, 8, 9, 10... "_s +
                           manyPath));
}

// A record's address may hold every sign of a dot-atom local part; it is stored as written.
TEST_F(Import, recordLinesTakeEveryLocalPartSign)
{
    run(file(u"signs.txt"_s, "ann+news@x.org\tMrs\tAnn\t\no'neil.b@x.org\tMr\t\n"), ImportTask::RecordScheme);
    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 114, 89}));
    EXPECT_EQ(storedProfiles({u"EMailAddress"_s, u"Salutation"_s}),
              (QStringList{u"ann+news@x.org|Mrs"_s, u"o'neil.b@x.org|Mr"_s}));
}

TEST_F(Import, aDigitsOnlyLabelIsNoDate)
{
    addProfile(u"ann@x.org"_s, u"Ann"_s, u"Other,OK,2026-12-01 10:00:00|"_s);
    run(file(u"a.txt"_s, "ann@x.org"), ImportTask::SmartDetection, false, u"2026"_s);
    EXPECT_EQ(m_outcome.statuses.last(), 89);
    EXPECT_EQ(subscriptions(), QStringList{u"ann@x.org|Other,OK,2026-12-01 10:00:00|2026,OK,2026-05-04 12:30:00|"_s});
}

// Nothing to do ends with 87, also for a test run; a test run lists every found address, the subscribed
// ones too, and writes nothing.
TEST_F(Import, upToDateAndTestRunsChangeNothing)
{
    addProfile(u"ann@x.org"_s, u"Ann"_s, entry(u"News"_s));
    addProfile(u"bob@x.org"_s, u"Bob"_s, entry(u"News"_s, u"OPTIN"_s));
    const QStringList before = subscriptions();
    for (const bool testRun : {false, true}) {
        m_outcome.clear();
        run(file(u"known.txt"_s, "ann@x.org\tMrs\t\nBob@x.org\t\n"), ImportTask::RecordScheme, testRun);
        EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 112, 87}));
        EXPECT_EQ(m_outcome.text(), statistics(u"known.txt"_s, ".0", 2, 0, 0, kUpToDate));
        EXPECT_FALSE(m_outcome.published);
    }

    m_outcome.clear();
    run(file(u"mixed.txt"_s, "new@x.org\tMr\tNew\t\nann@x.org\tMrs\t\n"), ImportTask::RecordScheme, true);
    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 112, 88}));
    EXPECT_EQ(m_outcome.text(), statistics(u"mixed.txt"_s, ".0", 2, 1, 0, kTestRun));
    ASSERT_TRUE(m_outcome.published);
    EXPECT_EQ(m_outcome.published->entries(),
              (QList<std::pair<QString, QString>>{{u"new@x.org"_s, u"Mr\tNew\t"_s}, {u"ann@x.org"_s, u"Mrs\t"_s}}));
    EXPECT_EQ(subscriptions(), before);
}

// Files that hold nothing usable: no data (97), or a record file that fails the check (96, counted 0).
TEST_F(Import, filesWithoutUsableLinesEndBeforeTheDatabase)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        ImportTask task;
        QList<int> statuses;
        const char *size;
    } rows[] = {
        {"empty smart", "", ImportTask::SmartDetection, {110, 111, 97}, ".0"},
        {"empty record", "", ImportTask::RecordScheme, {110, 111, 97}, ".0"},
        {"no task", "ann@x.org\t\n", ImportTask::None, {110, 111, 97}, ".0"},
        {"no address", QByteArray("x\0y@z \xFF\xFE\n", 9), ImportTask::SmartDetection, {110, 111, 97}, ".0"},
        {"blank line", "ann@x.org\t\n\nbob@x.org\t\n", ImportTask::RecordScheme, {110, 96}, ".0"},
        {"leading blank", " ann@x.org\t\n", ImportTask::RecordScheme, {110, 96}, ".0"},
        {"blank after address", "ann@x.org Mrs\n", ImportTask::RecordScheme, {110, 96}, ".0"},
        {"doubled dot", "ann@x.org\t\nan..n@x.org\t\n", ImportTask::RecordScheme, {110, 96}, ".0"},
        {"export layout", "<Record>\rann@x.org\r", ImportTask::RecordScheme, {110, 96}, ".0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_outcome.clear();
        run(file(u"source.txt"_s, row.bytes), row.task);
        EXPECT_EQ(m_outcome.statuses, row.statuses);
        const QString sourceLine = u"Source file used for data import: source.txt -> "_s + QLatin1String(row.size) + u" KB"_s;
        if (row.statuses.last() == 97)
            EXPECT_EQ(m_outcome.text(), sourceLine + u"\n\nNo valid data found in the source file."_s);
        else
            EXPECT_EQ(m_outcome.text(), statistics(u"source.txt"_s, row.size, 0, 0, 0,
                                                   "The source file's data format does not match the chosen "
                                                   "scheme. I can't understand it."));
    }
    EXPECT_TRUE(subscriptions().isEmpty());
}

// A source that cannot be read is a failure with its reason, never "no data": 95, logged and shown.
TEST_F(Import, anUnreadableSourceEndsWithAFileError)
{
    addProfile(u"ann@x.org"_s, u"Ann"_s, entry(u"Other"_s));
    const QString folder = m_home.filePath(u"Workspace"_s);
    const QString vanished = m_home.filePath(u"gone.txt"_s);
    for (const QString &path : {folder, vanished}) {
        SCOPED_TRACE(path.toStdString());
        m_outcome.clear();
        m_shown.clear();
        run(path, ImportTask::SmartDetection);
        EXPECT_EQ(m_outcome.statuses, QList<int>{95});
        EXPECT_TRUE(m_outcome.text().startsWith(u"Sorry, this file could not be opened, read or written: "_s + path + u"\n"_s))
            << m_outcome.text().toStdString();
        EXPECT_GT(m_outcome.text().size(), (u"Sorry, this file could not be opened, read or written: "_s + path + u"\n"_s).size());
        ASSERT_EQ(m_shown.size(), 1);
        EXPECT_TRUE(m_shown.first().startsWith(u"ThreadDataImport.Run: File error... "_s + path));
    }
    EXPECT_EQ(subscriptions(), QStringList{u"ann@x.org|Other,OK,2026-12-01 10:00:00|"_s});
}

// A write the database refuses: logged with the engine's code and message, rolled back, 98.
TEST_F(Import, aRefusedWriteRollsBackTheWholeRun)
{
    addProfile(u"ann@x.org"_s, u"Ann"_s, entry(u"Other"_s));
    const QString path = file(u"two.txt"_s, "new@x.org ann@x.org");
    // Another connection holds the file's write lock; the run waits for no one.
    m_profiles.setBusyTimeout(0);
    ASSERT_TRUE(App::DBUserProfiles().begin());
    run(path, ImportTask::SmartDetection);
    App::DBUserProfiles().rollback();

    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 112, 114, 98}));
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.first().startsWith(u"ThreadDataImport.Run: DB engine error... 5: "_s))
        << m_shown.first().toStdString();
    EXPECT_TRUE(logText().contains(m_shown.first()));
    EXPECT_FALSE(m_profiles.inTransaction());
    EXPECT_EQ(subscriptions(), QStringList{u"ann@x.org|Other,OK,2026-12-01 10:00:00|"_s});
}

// A cancellation while scanning, comparing or writing ends with 99 and leaves no row behind, also when it
// comes after the last address was written.
TEST_F(Import, aCancellationEndsWithNothingWritten)
{
    addProfile(u"ann@x.org"_s, u"Ann"_s, entry(u"Other"_s));
    const QStringList before = subscriptions();
    for (const int at : {111, 112, 114}) {
        SCOPED_TRACE(at);
        m_outcome.clear();
        run(file(u"one.txt"_s, "new@x.org\nann@x.org\n"), ImportTask::SmartDetection, false, u"News"_s,
            [at](int status, Outcome &outcome) {
                if (status == at)
                    outcome.communication.set(u"UserCancellationRequest"_s, true);
            });
        EXPECT_EQ(m_outcome.statuses.last(), 99);
        EXPECT_EQ(m_outcome.statuses.size(), QList<int>({110, 111, 112, 114}).indexOf(at) + 2);
        EXPECT_FALSE(m_outcome.communication.contains(u"StatisticsOutput"_s));
        EXPECT_EQ(subscriptions(), before);
    }

    m_outcome.clear();
    run(file(u"last.txt"_s, "solo@x.org"), ImportTask::SmartDetection, false, u"News"_s, [](int status, Outcome &outcome) {
        if (status == 114)
            outcome.communication.set(u"UserCancellationRequest"_s, true);
    });
    EXPECT_EQ(m_outcome.statuses, (QList<int>{110, 111, 112, 114, 99}));
    EXPECT_DOUBLE_EQ(m_outcome.progress(), 100.0);
    EXPECT_EQ(subscriptions(), before);
}

} // namespace
} // namespace zelt::test
