#include "temp_home.h"
#include "test_isolation.h"

#include <QApplication>

#include <gtest/gtest.h>

// One application object for the whole test process, as in the program, and a base folder of the
// test's own, so nothing the window logs lands beside the test executable.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    zelt::test::startEachTestAfresh();
    zelt::test::TempHome home;
    return RUN_ALL_TESTS();
}
