/*
 * When ZELT_STARTUP_TIMELINE names a file, appends one line per step to it: monotonic nanoseconds,
 * then the step name. Otherwise it does nothing.
 */
#include "platform/startup_timeline.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace zelt::platform {
namespace {

struct Timeline
{
    Timeline()
    {
        if (const char *path = std::getenv("ZELT_STARTUP_TIMELINE"); path && *path)
            file = std::fopen(path, "a");
    }
    std::FILE *file = nullptr;
    std::mutex mutex;
};

Timeline &timeline()
{
    static Timeline instance;
    return instance;
}

} // namespace

bool startupTimelineOn()
{
    return timeline().file != nullptr;
}

void startupMark(const char *step)
{
    Timeline &t = timeline();
    if (!t.file)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The clock is read before the lock is taken, so lines from different threads can land
    // slightly out of time order.
    const std::lock_guard lock(t.mutex);
    // For tv_sec 2 and tv_nsec 5 this writes 2000000005. The flush after each line puts it in the
    // file without the file ever being closed.
    std::fprintf(t.file, "%lld %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, step);
    std::fflush(t.file);
}

} // namespace zelt::platform
