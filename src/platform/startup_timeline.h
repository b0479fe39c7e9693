#pragma once

// The start-up's timeline, for measuring where a start goes: when the environment variable
// ZELT_STARTUP_TIMELINE names a file, each step of the start appends one line "<ns> <step>" to it,
// <ns> read from the monotonic clock (CLOCK_MONOTONIC), so a watcher outside the process can set the
// steps against the moment it started the program. Without the variable nothing is written.

namespace zelt::platform {

// True when the start-up's steps are noted.
bool startupTimelineOn();

// Notes that the start-up has reached step (a short text without line ends).
void startupMark(const char *step);

} // namespace zelt::platform
