/*
 * Measures ticks as whole sixtieths of a second past a start fixed on first use, and makes ticks()
 * read whatever source one atomic pointer names, which overrides set and restore.
 */
#include "platform/ticks.h"

#include <chrono>
#include <ratio>

namespace zelt::platform {

namespace {

using Clock = std::chrono::steady_clock;
using TickDuration = std::chrono::duration<qint64, std::ratio<1, kTicksPerSecond>>;

// The fixed start: the first time anyone asks, so counts stay small.
Clock::time_point start()
{
    static const Clock::time_point first = Clock::now();
    return first;
}

std::atomic<const TickSource *> g_override{nullptr};

} // namespace

qint64 SteadyTickSource::ticks() const
{
    // floor rounds down: 17 ms past the start is 1.02 ticks, so 1; 16 ms is 0.96, so 0.
    return std::chrono::floor<TickDuration>(Clock::now() - start()).count();
}

void ManualTickSource::advance(qint64 delta)
{
    if (delta > 0)
        m_now.fetch_add(delta);
}

const TickSource &steadyTickSource()
{
    static const SteadyTickSource source;
    return source;
}

qint64 ticks()
{
    const TickSource *source = g_override.load();
    return source ? source->ticks() : steadyTickSource().ticks();
}

TickSourceOverride::TickSourceOverride(const TickSource &source) : m_previous(g_override.exchange(&source)) {}

TickSourceOverride::~TickSourceOverride()
{
    // Puts back the source in force before this override, so nested overrides must end in reverse
    // order of their making.
    g_override.store(m_previous);
}

} // namespace zelt::platform
