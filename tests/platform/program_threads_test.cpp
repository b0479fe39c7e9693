#include "platform/program_threads.h"

#include "waiting.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zelt::platform::endProgramThreads;
using zelt::platform::runningProgramThreads;
using zelt::platform::startProgramThread;

// The program's end asks every thread still at work to stop, at once, and waits for them within its
// bound: a body that waits on its token ends, and so does work that a stop callback interrupts; one that
// does not listen is named when the bound has passed, and the end does not wait for it beyond.
TEST(ProgramThreads, theEndStopsEveryThreadAndNamesThoseStillAtWorkAfterItsBound)
{
    std::mutex mutex;
    std::condition_variable_any changed;
    bool interrupted = false;
    bool released = false;
    std::atomic_bool listening = false;
    QThread *asking = nullptr;

    startProgramThread(u"WaitsOnItsToken"_s, [&](std::stop_token stop) {
        std::unique_lock lock(mutex);
        changed.wait(lock, stop, [] { return false; });
    });
    startProgramThread(u"Interrupted"_s, [&](std::stop_token stop) {
        const std::stop_callback interrupt(stop, [&] {
            asking = QThread::currentThread();
            const std::lock_guard lock(mutex);
            interrupted = true;
            changed.notify_all();
        });
        listening = true;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return interrupted; });
    });
    startProgramThread(u"DoesNotListen"_s, [&](std::stop_token) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
    });
    startProgramThread(u"AlreadyEnded"_s, [](std::stop_token) {});
    ASSERT_TRUE(zelt::test::waitUntil([] { return runningProgramThreads(u"AlreadyEnded"_s) == 0; }));
    // A stop asked before the callback is in place runs it at once, on the thread that puts it there.
    ASSERT_TRUE(zelt::test::waitUntil([&listening] { return listening.load(); }));
    EXPECT_EQ(runningProgramThreads(u"WaitsOnItsToken"_s), 1);

    // The bound holds the threads that listen to the stop long enough to end on a busy machine; the one that
    // does not listen outlasts it whatever it is.
    EXPECT_EQ(endProgramThreads(3000), QStringList{u"DoesNotListen"_s});
    EXPECT_EQ(asking, QThread::currentThread()) << "the stop callback runs on the thread that asks";
    EXPECT_EQ(runningProgramThreads(u"WaitsOnItsToken"_s), 0);
    EXPECT_EQ(runningProgramThreads(u"Interrupted"_s), 0);
    EXPECT_EQ(runningProgramThreads(u"DoesNotListen"_s), 1);

    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_EQ(endProgramThreads(zelt::test::kStateWaitMs), QStringList());
    EXPECT_EQ(runningProgramThreads(u"DoesNotListen"_s), 0);
}
