#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFile;

// The application log: one UTF-8 line per entry in System/AppLog.dat,
// "<SQL date-time> | <level> | <message>". Callable from any thread.
namespace MyLog {

// Appends one entry; level is "Info", "Warning" or "Error". When show is true the
// message alone is handed to the show handler (the error window), without waiting for
// the user. An entry that takes the active log past kRotateBytes rotates it as at start-up (Rotate()),
// so the log keeps its size during a long run too. Returns false when the log file cannot be written.
bool AddEntry(const QString &level, const QString &message, bool show);

// Installs the receiver of shown messages. The application installs one that opens the
// error window on the GUI thread; it is called on the thread that logged.
void setShowHandler(std::function<void(const QString &message)> handler);

// Absolute path of log file number n in the System folder: 0 the active log, 1-3 its
// backups; any other number is the active log.
QString logFilePath(int number = 0);

// Start-up: when the active log is larger than kRotateBytes, it becomes AppLog1.dat, AppLog1.dat
// becomes AppLog2.dat and AppLog2.dat AppLog3.dat (the oldest is dropped). Then every one of the four
// files that is missing is created with one Info line, so all four exist while the program runs.
// Log files are created readable and writable by their owner only.
// Creates the System folder when needed. False when a file could not be moved or created.
bool Rotate();
inline constexpr qint64 kRotateBytes = 102400;

// Log file number n (as logFilePath()) opened for reading as text; nullptr with the reason in error
// when it cannot be opened. The caller reads and closes it.
std::unique_ptr<QFile> ReadStream(int number, QString *error = nullptr);

} // namespace MyLog
