#pragma once

#include <functional>

namespace zelt::test {

// The longest a test waits for a state it expects to come: long enough that only a hang runs into it,
// also on a machine busy with other work (a parallel test run beside a compile, a sanitizer build). A
// test never asserts on how long something took by this limit.
inline constexpr int kStateWaitMs = 60000;

// Checks condition every few milliseconds, without running an event loop, until it holds or limitMs has
// passed; true when it held. For states that other threads or processes bring about.
bool waitUntil(const std::function<bool()> &condition, int limitMs = kStateWaitMs);

} // namespace zelt::test
