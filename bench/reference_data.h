#pragma once

// The reference data set of the benchmarks on the main window and its dialogs, in the six files the
// application has open: 100,000 profiles, 1,000 archived mailings (ten with 100,000 addresses in their
// recipient columns), 50 lists "List01".."List50" besides "Big", which every second profile holds,
// the languages English, German and French (every second profile German), 20 templates and 20
// scheduled mailings.
namespace zelt::bench {

constexpr int kProfiles = 100000;
constexpr int kArchiveRows = 1000;
constexpr int kLists = 50;

// Empties the six tables and fills them; false (with the reason on stderr) when a write failed.
bool fillReferenceData();

} // namespace zelt::bench
