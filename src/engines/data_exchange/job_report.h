#pragma once

#include "engines/data_exchange/data_exchange_keys.h"
#include "platform/shared_dictionary.h"

#include <functional>

namespace zelt::engines::data_exchange {

// What a running import or export tells the rest of the system through its hand-over dictionary: its
// status (also to an optional listener), its progress and result text, and whether it is to stop.
class JobReport
{
public:
    JobReport(platform::SharedDictionary &communication, const std::function<void(int status)> &statusWritten)
        : m_communication(communication), m_statusWritten(statusWritten)
    {}

    void status(int status) const
    {
        m_communication.set(Key::Status, status);
        if (m_statusWritten)
            m_statusWritten(status);
    }
    // The result text, then the end code.
    void end(int status, const QString &text) const
    {
        result(text);
        this->status(status);
    }
    void result(const QString &text) const { m_communication.set(Key::StatisticsOutput, text); }
    // The line of the source file that is not UTF-8 text, for the notice at the job's end.
    void notUtf8Line(qint64 lineNumber) const { m_communication.set(Key::NotUtf8Line, lineNumber); }
    // k of total done, in percent.
    void progress(qint64 done, qint64 total) const
    {
        m_communication.set(Key::Progress, 100.0 * double(done) / double(total));
    }
    bool cancelRequested() const { return m_communication.boolean(Key::UserCancellationRequest, false); }
    // When path reaches one of the program's own files, ends the job with the file failure (95) before
    // anything opens it: "FileInUse" names that file for the poller's notice, and a warning under
    // routine is logged (storage::liveFileOfChoice). True when it did.
    bool refuseFileInUse(const QString &routine, const QString &path) const;

private:
    platform::SharedDictionary &m_communication;
    const std::function<void(int status)> &m_statusWritten;
};

} // namespace zelt::engines::data_exchange
