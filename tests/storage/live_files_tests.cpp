#include "storage/live_files.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every way a path may reach one of the installation's files, and paths that only look like one. The
// installation's files are plain files here: the identity is told without opening anything.
TEST(LiveFiles, aPathIsTakenForTheFileTheKernelWouldOpen)
{
    zelt::test::TempHome home;
    const QDir base(home.path());
    for (const QString &file : {u"Workspace/Databases/UserProfiles.db"_s, u"System/AppSettings.db"_s,
                                u"System/DatabaseKey.dat"_s, u"Elsewhere/UserProfiles.db"_s}) {
        ASSERT_TRUE(base.mkpath(QFileInfo(base.filePath(file)).path()));
        QFile created(base.filePath(file));
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    }
    const auto inHome = [&base](const QString &relative) { return base.filePath(relative); };
    ASSERT_TRUE(QFile::link(inHome(u"Workspace/Databases"_s), inHome(u"jump"_s)));
    ASSERT_EQ(::link(QFile::encodeName(inHome(u"Workspace/Databases/UserProfiles.db"_s)).constData(),
                     QFile::encodeName(inHome(u"Elsewhere/hard.db"_s)).constData()),
              0);
    ASSERT_TRUE(
        QFile::link(inHome(u"Workspace/Databases/RecipientJournal.dat"_s), inHome(u"Elsewhere/second"_s)));
    ASSERT_TRUE(QFile::link(inHome(u"Elsewhere/second"_s), inHome(u"Elsewhere/first"_s)));

    struct Case
    {
        const char *path;     // below the base folder
        const char *liveFile; // below the base folder; empty for none
    };
    const Case cases[] = {
        {"Workspace/Databases/UserProfiles.db", "Workspace/Databases/UserProfiles.db"},
        {"System/AppSettings.db", "System/AppSettings.db"},
        {"System/../System/DatabaseKey.dat", "System/DatabaseKey.dat"},
        // Another name of the same file.
        {"Elsewhere/hard.db", "Workspace/Databases/UserProfiles.db"},
        // ".." after a link leaves the link's target, not the link's folder.
        {"jump/../Databases/UserProfiles.db", "Workspace/Databases/UserProfiles.db"},
        // Files that do not exist yet: where they would be made.
        {"jump/UserProfiles.db-journal", "Workspace/Databases/UserProfiles.db-journal"},
        {"jump/../../System/AppSettings.db-journal", "System/AppSettings.db-journal"},
        {"Elsewhere/first", "Workspace/Databases/RecipientJournal.dat"},
        // Only alike.
        {"Elsewhere/UserProfiles.db", ""},
        {"Workspace/Databases/UserProfiles.db.backup1", ""},
        {"Workspace/Databases/userprofiles.db", ""},
        {"Workspace/Databases", ""},
        {"jump/../UserProfiles.db", ""},
        {"Missing/UserProfiles.db-wal", ""},
    };
    for (const Case &c : cases) {
        const QString live = *c.liveFile ? inHome(QString::fromLatin1(c.liveFile)) : QString();
        EXPECT_EQ(zelt::storage::liveFileAt(inHome(QString::fromLatin1(c.path))).toStdString(),
                  live.toStdString())
            << c.path;
    }
    EXPECT_EQ(zelt::storage::liveFileAt(QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(inHome(u"Workspace/Databases/UserProfiles.db-journal"_s)));
}

// What a deletion or renaming of a path would take along: the file it reaches, or for a folder one of
// the installation's files at any depth below it (by whatever way the folder is reached); nothing for a
// folder that holds none of them.
TEST(LiveFiles, aFolderTakesTheInstallationsFilesBelowItAlong)
{
    zelt::test::TempHome home;
    const QDir base(home.path());
    for (const QString &folder : {u"Workspace/Databases/Backups"_s, u"System"_s, u"Elsewhere"_s})
        ASSERT_TRUE(base.mkpath(folder));
    QFile created(base.filePath(u"Workspace/Databases/UserProfiles.db"_s));
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(base.filePath(u"Workspace/Databases"_s), base.filePath(u"jump"_s)));

    struct Case
    {
        const char *path;      // below the base folder
        const char *liveBelow; // the answer is this file or lies below this folder; empty for none
    };
    const Case cases[] = {
        {"Workspace/Databases/UserProfiles.db", "Workspace/Databases/UserProfiles.db"},
        {"Workspace/Databases", "Workspace/Databases"},
        {"Workspace", "Workspace/Databases"},
        {"System", "System"},
        {"", ""},
        {"jump", "Workspace/Databases"},
        {"Workspace/Databases/Backups", ""},
        {"Elsewhere", ""},
        {"Elsewhere/UserProfiles.db", ""},
    };
    for (const Case &c : cases) {
        const QString live = zelt::storage::liveFileWithin(base.filePath(QString::fromLatin1(c.path)));
        if (!*c.liveBelow && *c.path) {
            EXPECT_EQ(live.toStdString(), "") << c.path;
            continue;
        }
        const QString below = base.filePath(QString::fromLatin1(c.liveBelow));
        EXPECT_TRUE(zelt::storage::liveFilePaths().contains(live)) << c.path << ": " << live.toStdString();
        EXPECT_TRUE(live == below || live.startsWith(below + u"/"_s)) << c.path << ": " << live.toStdString();
    }
}

} // namespace
