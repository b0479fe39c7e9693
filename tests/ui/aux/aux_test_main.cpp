#include "temp_home.h"
#include "test_isolation.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// One application object for the whole process; the user's home (with the Desktop the package goes to)
// and the program's base folder are temporary folders of the test's own.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DESKTOP_DIR");
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Desktop"));
    QApplication application(argc, argv);
    zelt::test::startEachTestAfresh();
    zelt::test::TempHome base;
    return RUN_ALL_TESTS();
}
