#include "app/application.h"
#include "test_isolation.h"

#include <gtest/gtest.h>

// One application object for the whole test process, as in the program.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Windowless also where the build lists the tests without the test environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does: the HTML preview's engine (loaded with the first preview) shares its drawing
    // contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ZeltApplication application(argc, argv);
    zelt::test::startEachTestAfresh();
    return RUN_ALL_TESTS();
}
