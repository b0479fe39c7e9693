#include "test_isolation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace zelt::test {

namespace {

// A quit outside the application's own exec() (App::Quit ends the event loop with QCoreApplication::exit,
// and a test calls it from the test's body) leaves the thread's quit flag set: from then on every event
// loop returns at once, a question's exec() among them, so no question is shown. Only
// QCoreApplication::exec() clears the flag: when an event loop no longer runs, exec() runs once and ends at
// once, as the program's own exec() would have ended on that quit.
void clearLeftQuit()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    if (probe.exec() == 0)
        return;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class FreshStart : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        // A window that an earlier test closed (deleted on close, so through deleteLater) is gone: a window
        // this test opens is a new one, as it is in the program, where the event loop deletes the closed one
        // before the user can open it again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearLeftQuit();
    }
};

} // namespace

void startEachTestAfresh()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
}

} // namespace zelt::test
