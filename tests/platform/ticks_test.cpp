/*
 * Tests the tick helpers: conversion between milliseconds and ticks, the steady process clock
 * behind ticks(), a ManualTickSource that moves only when it is advanced, and TickSourceOverride,
 * which points ticks() at a given source for its scope. The table rows fix 60 ticks per second,
 * with conversions truncated toward zero.
 */
#include "platform/ticks.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace zelt::platform {
namespace {

TEST(Ticks, conversionsRoundTowardZero)
{
    struct Row
    {
        qint64 ms;
        qint64 ticks;
    };
    // One tick is about 16.67 ms, so 16 ms gives 0 ticks and 17 ms gives 1. 59999 ms is 3599.94
    // ticks, which truncates to 3599.
    const Row toTicks[] = {{0, 0}, {16, 0}, {17, 1}, {1000, 60}, {5000, 300}, {59'999, 3599}};
    for (const Row &r : toTicks)
        EXPECT_EQ(ticksFromMilliseconds(r.ms), r.ticks) << r.ms << " ms";
    // 1 tick is 16.67 ms, truncated to 16. 3 ticks is exactly 50 ms.
    const Row toMilliseconds[] = {{0, 0}, {16, 1}, {50, 3}, {1000, 60}, {300'000, 18'000}};
    for (const Row &r : toMilliseconds)
        EXPECT_EQ(millisecondsFromTicks(r.ticks), r.ms) << r.ticks << " ticks";
    // A static_assert compiles only because ticksFromMilliseconds is usable in a constant
    // expression.
    static_assert(ticksFromMilliseconds(1000) == kTicksPerSecond);
}

TEST(Ticks, steadyClockMovesForwardAndNeverBack)
{
    const qint64 first = ticks();
    EXPECT_GE(first, 0);
    // Wait for the count to move, with a generous deadline instead of a sleep.
    QDeadlineTimer deadline(10'000);
    qint64 previous = first;
    qint64 now = first;
    // The loop busy-polls until the count changes. Each reading must not fall below the one
    // before, and the 10 s deadline bounds the wait.
    while (now == first && !deadline.hasExpired()) {
        now = ticks();
        ASSERT_GE(now, previous);
        previous = now;
    }
    EXPECT_GT(now, first);
}

TEST(Ticks, manualSourceMovesOnlyWhenTold)
{
    ManualTickSource clock(100);
    EXPECT_EQ(clock.ticks(), 100);
    clock.advance(5);
    EXPECT_EQ(clock.ticks(), 105);
    // A negative advance is ignored.
    clock.advance(-50);
    EXPECT_EQ(clock.ticks(), 105) << "ticks never go back";
    // 1000 ms adds 60 ticks, moving the count from 105 to 165.
    clock.advanceMilliseconds(1000);
    EXPECT_EQ(clock.ticks(), 165);
}

TEST(Ticks, overrideRedirectsTheProcessClockAndNests)
{
    ManualTickSource outer(1'000'000'000);
    ManualTickSource inner(7);
    {
        TickSourceOverride useOuter(outer);
        EXPECT_EQ(ticks(), 1'000'000'000);
        {
            // The inner override shadows the outer one. When its scope ends the outer source is
            // back, and after both end the real clock, reading far below 1e9, answers again.
            TickSourceOverride useInner(inner);
            inner.advance(3);
            EXPECT_EQ(ticks(), 10);
        }
        EXPECT_EQ(ticks(), 1'000'000'000);
    }
    EXPECT_LT(ticks(), 1'000'000'000) << "the real clock is back";
}

} // namespace
} // namespace zelt::platform
