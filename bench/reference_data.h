#pragma once

#include "storage/sql/record.h"

#include <QString>
#include <QStringList>

#include <functional>

// The reference data set of the benchmarks on the main window and its dialogs, in the six files the
// application has open: 100,000 profiles, 1,000 archived mailings (ten with 100,000 addresses in their
// recipient columns), 50 lists "List01".."List50" besides "Big", which every second profile holds,
// the languages English, German and French (every second profile German), 20 templates and 20
// scheduled mailings. Beside it the pieces the benchmarks with data sets of their own fill theirs from.
namespace zelt::bench {

constexpr int kProfiles = 100000;
constexpr int kArchiveRows = 1000;
constexpr int kLists = 50;

// What fillReferenceData() fills, for the line printed after it.
inline constexpr const char *kReferenceDataFilled = "100000 profiles, 1000 archive rows, 50 lists";

// Empties the six tables and fills them; false (with the reason on stderr) when a write failed.
bool fillReferenceData();

// The label of list i (from 0): "List01".."List50".
QString listLabel(int i);

// The address of profile i: "user<i>@example.org".
QString profileAddress(int i);

// Empties the six tables; false (with the reason on stderr) when a write failed.
bool clearTables();

// Commits the six files; false (with the reason on stderr) when a commit failed.
bool commitTables();

// Adds the lists "List01".. (count of them) with the fields of extra besides the label; their labels.
QStringList addLists(int count, const zelt::sql::Record &extra = {});

// The fields of a plain active profile i: address, first name "First<i>", the subscriptions, the
// language, status "OK", deliverability 80, added and updated at date.
zelt::sql::Record profileRecord(int i, const QString &subscribed, const QString &language, const QString &date);

// kProfiles profiles of profileRecord(), every second (from 0) holding "List01" as active, opt-in or
// opt-out, each one of the other lists as active; language(i) is profile i's language. Seeded, so the
// same on every run.
void addProfilesHalfOnList01(const QStringList &lists, const std::function<QString(int)> &language);

} // namespace zelt::bench
