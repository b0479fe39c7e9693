#include "platform/log.h"

#include "platform/paths.h"
#include "platform/system_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace MyLog {
namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString &)> &showHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

QString logLine(const QString &level, const QString &message)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" | ") + level + QStringLiteral(" | ") + message + QLatin1Char('\n');
}

// Moves a log larger than kRotateBytes to the first backup and the backups one further on, then creates
// each of the four files that is missing with one Info line. The caller holds the log's mutex.
bool rotateLocked()
{
    bool ok = true;
    const QFileInfo active(logFilePath(0));
    if (active.exists() && active.size() > kRotateBytes) {
        // Oldest first, so that no move overwrites a file that still has to move.
        QFile::remove(logFilePath(3));
        for (int n = 2; n >= 0; --n) {
            if (QFileInfo::exists(logFilePath(n)) && !QFile::rename(logFilePath(n), logFilePath(n + 1)))
                ok = false;
        }
    }
    for (int n = 0; n <= 3; ++n) {
        if (QFileInfo::exists(logFilePath(n)))
            continue;
        QFile file(logFilePath(n));
        const QByteArray first =
            logLine(QStringLiteral("Info"), QStringLiteral("MyLog.Rotate: New log file created.")).toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, zelt::platform::kPrivateFilePermissions) ||
            file.write(first) != first.size())
            ok = false;
    }
    return ok;
}

} // namespace

QString logFilePath(int number)
{
    const QString name = (number >= 1 && number <= 3) ? QStringLiteral("AppLog%1.dat").arg(number)
                                                      : QStringLiteral("AppLog.dat");
    return QDir(zelt::platform::systemFolder()).filePath(name);
}

bool AddEntry(const QString &level, const QString &message, bool show)
{
    const QString line = logLine(level, message);
    bool written = false;
    std::function<void(const QString &)> handler;
    {
        QMutexLocker lock(&logMutex());
        QDir().mkpath(zelt::platform::systemFolder());
        QFile file(logFilePath(0));
        if (file.open(QIODevice::WriteOnly | QIODevice::Append, zelt::platform::kPrivateFilePermissions)) {
            const QByteArray bytes = line.toUtf8();
            written = file.write(bytes) == bytes.size();
            const qint64 size = file.size();
            file.close();
            // The log is kept to its size while the program runs, not only from one start to the next.
            if (size > kRotateBytes)
                rotateLocked();
        }
        handler = showHandler();
    }
    if (show && handler)
        handler(message);
    return written;
}

void setShowHandler(std::function<void(const QString &message)> handler)
{
    QMutexLocker lock(&logMutex());
    showHandler() = std::move(handler);
}

bool Rotate()
{
    QMutexLocker lock(&logMutex());
    if (!QDir().mkpath(zelt::platform::systemFolder()))
        return false;
    return rotateLocked();
}

std::unique_ptr<QFile> ReadStream(int number, QString *error)
{
    auto file = std::make_unique<QFile>(logFilePath(number));
    if (!file->open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = file->errorString();
        return nullptr;
    }
    return file;
}

} // namespace MyLog
