#pragma once

#include "engines/data_exchange/data_exchange_keys.h"
#include "platform/shared_dictionary.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace zelt::sql {
class Connection;
}

// The import thread's run (WMain.ThreadDataImport_Run): reading the source file, the record-scheme
// check, the scan, the comparison with the stored profiles, and the ending: nothing to do (87), a test
// run (88) or writing the profiles in one transaction (89). Widget-free; it talks to the rest of the
// system through the hand-over dictionary and the log only.
namespace zelt::engines::data_exchange {

// The addresses found in a file with the rest kept from their lines, in the order of their first
// occurrence. Addresses compare without regard to letter case: the first spelling seen is kept as the
// key, and a later occurrence replaces only the rest.
class FoundAddresses
{
public:
    void add(const QString &address, const QString &rest);
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<std::pair<QString, QString>> &entries() const { return m_entries; }

private:
    QList<std::pair<QString, QString>> m_entries;
    QHash<QString, qsizetype> m_index; // lower-case address -> place in m_entries
};

// What one import works with, taken from the hand-over dictionary and the chosen file when it starts.
struct ImportJob
{
    QString sourcePath;
    ImportTask task = ImportTask::None;
    QString list;     // label of the target list
    QString language; // language of new profiles
    bool testRun = false;
    QString timeStamp; // SQL date-time of the run's start; every date the run writes

    // The inputs the start wrote into the dictionary ("ImportTaskRow", "Tab9PMImportList",
    // "Tab9PMImportLanguage", "Tab9CBImportTestRun"), the file, and now as the time stamp.
    static ImportJob fromCommunication(const platform::SharedDictionary &communication, const QString &sourcePath);
};

// Runs one import on the worker's own profile connection, writing "Status", "Progress" and
// "StatisticsOutput" into communication and reading "UserCancellationRequest" from it. A test run hands
// its found addresses to publishTestRun just before it writes 88. Every insert and update is checked and
// 89 is written only after a successful commit; a database error is logged (and shown), rolled back and
// ends with 98; a cancellation rolls back and ends with 99; a source that cannot be opened or read ends
// with 95 (logged, the database untouched); so does a source that reaches one of the program's own
// files, before anything opens it, the file named in "FileInUse" for the poller's notice. The record task
// refuses a file with a line that is not UTF-8 as a format failure (96, the line logged and its number in
// "NotUtf8Line" for the poller's notice), so no field is stored with replacement characters, and its result
// text and the log count the lines with text in fields after the tenth, which are not taken. statusWritten,
// when given, hears every status as it is written.
void runImport(const ImportJob &job, platform::SharedDictionary &communication, sql::Connection &profiles,
               const std::function<void(std::shared_ptr<const FoundAddresses>)> &publishTestRun,
               const std::function<void(int status)> &statusWritten = {});

} // namespace zelt::engines::data_exchange
