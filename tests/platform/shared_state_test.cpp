/*
 * Tests three platform services: SharedDictionary's typed readers and its behaviour under
 * concurrent writers, the order in which the database key is looked up (environment, then a conf
 * file, then a built-in value), and MyLog's dated log file and its show handler. The key and log
 * tests first construct a TempHome, and the files they write or read are found through its
 * filePath. Environment variables and the show handler are process wide, so each test that changes
 * one puts it back before it ends.
 */
#include "platform/log.h"
#include "platform/secret_keys.h"
#include "platform/shared_dictionary.h"

#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using zelt::platform::SharedDictionary;

// Each stored value is converted on read. "True" and "False" texts become booleans, and "108000"
// becomes 108000. "12abc" fails integer conversion, so the given default -1 comes back rather than
// a partial 12.
TEST(SharedDictionary, readsStoredTextsBackAsTheirTypes)
{
    // Settings come back from the settings database as texts; readers convert on use.
    SharedDictionary d({{QStringLiteral("Flag"), QStringLiteral("True")},
                        {QStringLiteral("Off"), QStringLiteral("False")},
                        {QStringLiteral("Typed"), true},
                        {QStringLiteral("Interval"), QStringLiteral("108000")},
                        {QStringLiteral("Port"), 25},
                        {QStringLiteral("Junk"), QStringLiteral("12abc")}});
    EXPECT_TRUE(d.boolean(QStringLiteral("Flag")));
    EXPECT_FALSE(d.boolean(QStringLiteral("Off"), true));
    EXPECT_TRUE(d.boolean(QStringLiteral("Typed")));
    // A key that is not stored yields the supplied default, here true.
    EXPECT_TRUE(d.boolean(QStringLiteral("Missing"), true));
    EXPECT_EQ(d.integer(QStringLiteral("Interval")), 108000);
    EXPECT_EQ(d.integer(QStringLiteral("Port")), 25);
    EXPECT_EQ(d.integer(QStringLiteral("Junk"), -1), -1);
    // text() renders a stored integer as its text, so 25 reads back as "25".
    EXPECT_EQ(d.text(QStringLiteral("Port")), QStringLiteral("25"));
    EXPECT_EQ(d.text(QStringLiteral("Missing"), QStringLiteral("x")), QStringLiteral("x"));
}

// Four threads each write 1000 distinct keys "k<t>_<i>". A count of exactly 4000 holds only if no
// insert is lost between the threads.
TEST(SharedDictionary, staysConsistentUnderConcurrentWriters)
{
    SharedDictionary d;
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // d is captured by reference. This stays valid because every thread is waited for before d
        // leaves scope.
        threads << QThread::create([&d, t] {
            for (int i = 0; i < 1000; ++i)
                d.set(QStringLiteral("k%1_%2").arg(t).arg(i), i);
        });
        threads.last()->start();
    }
    // wait() must come before delete, because Qt aborts when a QThread is destroyed while it still
    // runs.
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(d.keys().size(), 4000);
}

TEST(SecretKeys, environmentWinsOverFileWhichWinsOverBuiltIn)
{
    zelt::test::TempHome home;
    // Both variables are unset so that the built-in keys are read, and the two built-in keys must
    // differ.
    qunsetenv("ZELT_DATABASE_KEY");
    qunsetenv("ZELT_SETTINGS_KEY");
    const QByteArray builtIn = zelt::platform::databaseKey();
    EXPECT_FALSE(builtIn.isEmpty());
    EXPECT_NE(builtIn, zelt::platform::settingsKey());

    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("System"))));
    QFile conf(home.filePath(QStringLiteral("System/zelt.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The file sets only DatabaseKey, in "Name = value" form after a comment line. The settings
    // key must therefore keep a value of its own.
    conf.write("# keys of this installation\nDatabaseKey = from-file\n");
    conf.close();
    EXPECT_EQ(zelt::platform::databaseKey(), QByteArray("from-file"));
    EXPECT_NE(zelt::platform::settingsKey(), QByteArray("from-file"));

    qputenv("ZELT_DATABASE_KEY", "from-environment");
    EXPECT_EQ(zelt::platform::databaseKey(), QByteArray("from-environment"));
    // The variable is unset again because the environment is shared with any later test in the
    // process.
    qunsetenv("ZELT_DATABASE_KEY");
}

TEST(MyLog, appendsOneDatedLinePerEntryAndHandsShownMessagesOn)
{
    zelt::test::TempHome home;
    QStringList shown;
    MyLog::setShowHandler([&shown](const QString &message) { shown << message; });
    EXPECT_TRUE(MyLog::AddEntry(QStringLiteral("Info"), QStringLiteral("Test.Routine: first"), false));
    // Only this entry passes true. The handler receives just its message, without the date or the
    // level.
    EXPECT_TRUE(MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("Test.Routine: Grüße"), true));
    // The handler is cleared so that no later entry appends to the local list once it is gone.
    MyLog::setShowHandler({});

    QFile file(home.filePath(QStringLiteral("System/AppLog.dat")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // Every line must read "YYYY-MM-DD hh:mm:ss | Level | message", and the level must be one of
    // the two used here.
    const QRegularExpression format(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| (Info|Error) \| Test\.Routine: .+$)"));
    for (const QString &line : lines)
        EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
    // The umlauts must survive the round trip through the UTF-8 file.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Grüße")));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Test.Routine: Grüße")});
}
