#pragma once

#include <QtGlobal>

#include <atomic>

// The system measures short spans of time in ticks, 60 to the second, counted
// from a fixed but arbitrary start. Code that waits or times out reads them from
// a TickSource so that tests can drive time by hand.

namespace zelt::platform {

inline constexpr qint64 kTicksPerSecond = 60;

// Whole ticks in ms milliseconds, rounded toward zero (16 ms is 0 ticks, 17 ms is 1).
constexpr qint64 ticksFromMilliseconds(qint64 ms)
{
    return ms * kTicksPerSecond / 1000;
}

// Milliseconds in t ticks, rounded toward zero (1 tick is 16 ms, 3 ticks are 50 ms).
constexpr qint64 millisecondsFromTicks(qint64 t)
{
    return t * 1000 / kTicksPerSecond;
}

// A clock counting ticks; it never runs backward.
class TickSource
{
public:
    virtual ~TickSource() = default;
    // The current tick count.
    virtual qint64 ticks() const = 0;
};

// The real clock: a monotonic clock, unaffected by changes of the wall-clock time.
class SteadyTickSource final : public TickSource
{
public:
    qint64 ticks() const override;
};

// A clock for tests that stands still until told to move; safe to read from any thread.
class ManualTickSource final : public TickSource
{
public:
    explicit ManualTickSource(qint64 start = 0) : m_now(start) {}

    qint64 ticks() const override { return m_now.load(); }
    // Moves the clock forward by delta ticks (a negative delta is ignored: ticks never go back).
    void advance(qint64 delta);
    // Moves the clock forward by the ticks in ms milliseconds.
    void advanceMilliseconds(qint64 ms) { advance(ticksFromMilliseconds(ms)); }

private:
    std::atomic<qint64> m_now;
};

// The process-wide real clock.
const TickSource &steadyTickSource();

// The current tick count of the process-wide clock: the real one unless a
// TickSourceOverride is in force.
qint64 ticks();

// Makes ticks() read another source for the lifetime of this object (tests only);
// the previous source comes back when it ends. The source must outlive the override.
class TickSourceOverride
{
public:
    explicit TickSourceOverride(const TickSource &source);
    ~TickSourceOverride();
    TickSourceOverride(const TickSourceOverride &) = delete;
    TickSourceOverride &operator=(const TickSourceOverride &) = delete;

private:
    const TickSource *m_previous;
};

} // namespace zelt::platform
