#include "temp_home.h"
#include "test_isolation.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// One application object for the whole process; the user's home (and so the Desktop folder the
// preview resolves against) is a temporary folder of the test's own.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The engine runs without the GPU here; windowless unless a display is given. Its sandbox is left
    // to the program, as a user meets it: nothing from the shell may turn it off for the test.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DESKTOP_DIR");
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Desktop"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    zelt::test::startEachTestAfresh();
    zelt::test::TempHome base;
    return RUN_ALL_TESTS();
}
