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

} // namespace
