/*
 * Checks that the folder functions derive their paths from ZELT_HOME without creating anything,
 * and that ensureFolder makes folders and reports what is in its way. When the variable is unset
 * or empty, the paths fall back to the executable's folder. A relative value is resolved against
 * the current folder, and every result comes back cleaned. test::TempHome supplies a home that
 * baseFolder then reports. HomeVariable sets or clears the variable for one row and restores it
 * afterwards.
 */
#include "platform/paths.h"

#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace zelt::platform {
namespace {

// Sets or clears ZELT_HOME for one scope and puts the old value back.
class HomeVariable
{
public:
    // m_had tells unset apart from set but empty, which qgetenv alone cannot, since both give an
    // empty array.
    explicit HomeVariable(const std::optional<QByteArray> &value)
        : m_had(qEnvironmentVariableIsSet("ZELT_HOME")), m_old(qgetenv("ZELT_HOME"))
    {
        if (value)
            qputenv("ZELT_HOME", *value);
        else
            qunsetenv("ZELT_HOME");
    }
    // Restores the exact earlier state: the old value, even an empty one, or no variable at all.
    ~HomeVariable()
    {
        if (m_had)
            qputenv("ZELT_HOME", m_old);
        else
            qunsetenv("ZELT_HOME");
    }

private:
    bool m_had;
    QByteArray m_old;
};

QString executableFolder()
{
    // Resolves /proc/self/exe, so this helper works only where that link exists; absolutePath
    // drops the file name.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

TEST(Paths, foldersHangOffTheHomeVariable)
{
    test::TempHome home;
    EXPECT_EQ(baseFolder(), home.path());
    EXPECT_EQ(systemFolder(), home.filePath(QStringLiteral("System")));
    EXPECT_EQ(workspaceFolder(), home.filePath(QStringLiteral("Workspace")));
    EXPECT_EQ(temporaryFolder(), home.filePath(QStringLiteral("Workspace/Temporary")));
    EXPECT_TRUE(QDir(home.path()).isEmpty()) << "computing a path creates nothing";
}

TEST(Paths, homeVariableFallsBackToTheExecutableFolder)
{
    const QString current = QDir::currentPath();
    struct Row
    {
        const char *what;
        std::optional<QByteArray> value;
        QString expected;
    };
    // "data/../home" resolves under the current folder to current + "/home". The untidy path loses
    // its double slash, its "." and its trailing slash.
    const Row rows[] = {
        {"unset", std::nullopt, executableFolder()},
        {"empty", QByteArray(), executableFolder()},
        {"relative", QByteArrayLiteral("data/../home"), current + QStringLiteral("/home")},
        {"untidy absolute", QByteArrayLiteral("/srv//zelt/./home/"), QStringLiteral("/srv/zelt/home")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        HomeVariable variable(row.value);
        EXPECT_EQ(baseFolder(), row.expected);
        EXPECT_EQ(systemFolder(), row.expected + QStringLiteral("/System"));
    }
}

TEST(Paths, ensureFolderCreatesParentsAndReportsWhatIsInTheWay)
{
    test::TempHome home;
    QString error;
    ASSERT_TRUE(ensureFolder(temporaryFolder(), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(temporaryFolder()).isDir());
    EXPECT_TRUE(ensureFolder(temporaryFolder(), &error)) << "an existing folder is fine";

    // A plain file at the System path stands where a folder is needed.
    QFile blocker(systemFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    error.clear();
    // The parent of the requested folder is a file, so creation fails and an error text is set.
    EXPECT_FALSE(ensureFolder(systemFolder() + QStringLiteral("/Databases"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The path itself is a file, and the message must name it.
    EXPECT_FALSE(ensureFolder(systemFolder(), &error));
    EXPECT_TRUE(error.contains(systemFolder())) << error.toStdString();
    // An empty path is refused.
    EXPECT_FALSE(ensureFolder(QString(), &error));
}

} // namespace
} // namespace zelt::platform
