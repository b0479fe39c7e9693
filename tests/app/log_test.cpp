/*
 * Tests the rotating log that MyLog keeps, where file 0 is the active log and files 1 to 3 are its
 * backups. Rotate shifts each generation down one place only when the active log is bigger than
 * the limit, and every file it leaves missing gets a single Info line. A long run of AddEntry
 * calls must keep each file near the limit, while the backups and the active log together hold the
 * newest entries without gaps. ReadStream opens the numbered file, and opens the active log for 4
 * and -1 as well; for a missing file it returns null with a reason.
 */
#include "app_test_support.h"

#include "platform/log.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

#include <ostream>

namespace {

using zelt::test::fileBytes;

// Matches a file that holds exactly one line: a date and time, "| Info |", some text and one
// closing newline. Because .+ cannot cross a newline, a second line makes the match fail.
const QRegularExpression
    kInfoLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| Info \\| .+\\n$"));

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A fresh test home has no log folder, so the folder is made before the file is opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The active log's size decides; the limit itself does not rotate.
struct RotationCase
{
    const char *name;
    qint64 activeSize;
    bool rotates;
};

// Test names and failure messages show the row by its name.
void PrintTo(const RotationCase &row, std::ostream *out)
{
    *out << row.name;
}

class LogRotation : public zelt::test::AppTest, public ::testing::WithParamInterface<RotationCase>
{
};

TEST_P(LogRotation, shiftsTheGenerationsOnlyWhenTheActiveLogIsOverTheLimit)
{
    // The active log is filled to the row's size, and each backup holds its own short text, so
    // every shift shows in the checks.
    const QByteArray active(GetParam().activeSize, 'x');
    writeFile(MyLog::logFilePath(0), active);
    writeFile(MyLog::logFilePath(1), "one\n");
    writeFile(MyLog::logFilePath(2), "two\n");
    writeFile(MyLog::logFilePath(3), "three\n");

    ASSERT_TRUE(MyLog::Rotate());

    if (GetParam().rotates) {
        EXPECT_EQ(fileBytes(MyLog::logFilePath(1)), active);
        EXPECT_EQ(fileBytes(MyLog::logFilePath(2)), "one\n");
        EXPECT_EQ(fileBytes(MyLog::logFilePath(3)), "two\n");
        // After a shift, file 0 is a new log holding only the Info line that rotation writes.
        EXPECT_TRUE(kInfoLine.match(QString::fromUtf8(fileBytes(MyLog::logFilePath(0)))).hasMatch());
    } else {
        EXPECT_EQ(fileBytes(MyLog::logFilePath(0)), active);
        EXPECT_EQ(fileBytes(MyLog::logFilePath(1)), "one\n");
        EXPECT_EQ(fileBytes(MyLog::logFilePath(3)), "three\n");
    }
}

// 102400 bytes stays put and 102401 rotates, so only a size strictly over the limit triggers the
// shift.
INSTANTIATE_TEST_SUITE_P(Sizes, LogRotation,
                         ::testing::Values(RotationCase{"empty", 0, false},
                                           RotationCase{"atTheLimit", 102400, false},
                                           RotationCase{"oneByteOver", 102401, true},
                                           RotationCase{"large", 300000, true}),
                         [](const auto &info) { return std::string(info.param.name); });

class LogFiles : public zelt::test::AppTest
{
};

TEST_F(LogFiles, rotationOnAnEmptyBaseFolderMakesAllFourFilesWithOneInfoLineEach)
{
    // With no system folder at all, Rotate has to create the folder and all four files.
    ASSERT_FALSE(QFileInfo::exists(zelt::platform::systemFolder()));
    ASSERT_TRUE(MyLog::Rotate());
    for (int n = 0; n <= 3; ++n) {
        const QString text = QString::fromUtf8(fileBytes(MyLog::logFilePath(n)));
        EXPECT_TRUE(kInfoLine.match(text).hasMatch()) << n << ": " << text.toStdString();
    }
}

TEST_F(LogFiles, rotationWithoutBackupsMovesTheActiveLogAndCreatesTheMissingOnes)
{
    // One byte over the limit with no backups: the active log moves to file 1, and files 2 and 3,
    // which were missing, each get an Info line.
    const QByteArray active(102401, 'y');
    writeFile(MyLog::logFilePath(0), active);
    ASSERT_TRUE(MyLog::Rotate());
    EXPECT_EQ(fileBytes(MyLog::logFilePath(1)), active);
    EXPECT_TRUE(kInfoLine.match(QString::fromUtf8(fileBytes(MyLog::logFilePath(2)))).hasMatch());
    EXPECT_TRUE(kInfoLine.match(QString::fromUtf8(fileBytes(MyLog::logFilePath(3)))).hasMatch());
}

TEST_F(LogFiles, aLongRunKeepsTheActiveLogToItsSizeAndTheLatestEntriesInTheBackups)
{
    ASSERT_TRUE(MyLog::Rotate());
    const QString filler(400, QLatin1Char('z'));
    // Each entry is the 400-character filler plus its number, the timestamp and "| Info |", about
    // 440 bytes, so 1000 entries come to roughly 440 KB.
    const int entries = 1000; // about four times the limit
    for (int n = 0; n < entries; ++n)
        ASSERT_TRUE(MyLog::AddEntry(QStringLiteral("Info"), QStringLiteral("Entry %1 ").arg(n) + filler, false));

    EXPECT_LE(QFileInfo(MyLog::logFilePath(0)).size(), MyLog::kRotateBytes);
    // The backups, oldest first, then the active log hold an unbroken run of entries up to the last one.
    const QRegularExpression entry(QStringLiteral("\\| Info \\| Entry (\\d+) "));
    QList<int> numbers;
    // Reading files 3 down to 0 goes from oldest to newest, so the collected numbers must rise.
    for (int n = 3; n >= 0; --n) {
        SCOPED_TRACE(n);
        const QFileInfo file(MyLog::logFilePath(n));
        ASSERT_TRUE(file.exists());
        // A backup was moved as soon as it passed the limit, so it may hold one entry past the
        // limit; the 500-byte margin allows for that.
        EXPECT_LE(file.size(), MyLog::kRotateBytes + 500);
        for (const QString &line : QString::fromUtf8(fileBytes(file.filePath())).split(QLatin1Char('\n'))) {
            if (const QRegularExpressionMatch match = entry.match(line); match.hasMatch())
                numbers << match.captured(1).toInt();
        }
    }
    ASSERT_FALSE(numbers.isEmpty());
    EXPECT_EQ(numbers.constLast(), entries - 1);
    // With about 450 bytes per entry, one file holds about 102400 / 450 = 227 entries, so more
    // than 681 numbers shows that the backups kept their entries.
    EXPECT_GT(numbers.size(), 3 * int(MyLog::kRotateBytes / 450));
    // Each number must be one more than the one before it, so no entry was lost or repeated across
    // a rotation.
    for (qsizetype i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers.at(i), numbers.at(i - 1) + 1) << i;
}

TEST_F(LogFiles, readStreamOpensTheNumberedFileAndTheActiveOneForAnyOtherNumber)
{
    const struct
    {
        int number;
        const char *content;
    } cases[] = {{0, "active\n"}, {1, "first\n"},  {2, "second\n"},
                 {3, "third\n"},  {4, "active\n"}, {-1, "active\n"}};
    writeFile(MyLog::logFilePath(0), "active\n");
    writeFile(MyLog::logFilePath(1), "first\n");
    writeFile(MyLog::logFilePath(2), "second\n");
    writeFile(MyLog::logFilePath(3), "third\n");
    for (const auto &row : cases) {
        std::unique_ptr<QFile> stream = MyLog::ReadStream(row.number);
        ASSERT_TRUE(stream) << row.number;
        EXPECT_EQ(stream->readAll(), QByteArray(row.content)) << row.number;
    }
}

TEST_F(LogFiles, readStreamOfAMissingFileGivesNothingAndTheReason)
{
    QString error;
    // In a fresh home file 2 does not exist, so the result is null and the error text is filled
    // in.
    EXPECT_EQ(MyLog::ReadStream(2, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
