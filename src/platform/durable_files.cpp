/*
 * Makes file changes reach disk in a known state. writeFileDurably commits a whole file through
 * QSaveFile, and removeFileDurably unlinks one. Both then flush the containing folder through
 * syncFolder, so the new or missing entry survives a crash. renameReplacing leaves that folder
 * flush to its caller. Every failure writes its reason through error, which must not be null.
 */
#include "platform/durable_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace zelt::platform {
namespace {

// Reads errno, so it must run right after the failing call, before anything else can change errno.
QString systemError()
{
    return qt_error_string(errno);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

bool writeFileDurably(const QString &path, const QByteArray &bytes, QString *error)
{
    // The temporary file is flushed to disk before it is renamed into place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return syncFolder(folderOf(path), error);
}

bool renameReplacing(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("cannot rename ") + from + QStringLiteral(" to ") + to + QStringLiteral(": ") +
             systemError();
    return false;
}

bool removeFileDurably(const QString &path, QString *error)
{
    // A missing file is not an error, and the folder is still flushed.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        *error = QStringLiteral("cannot remove ") + path + QStringLiteral(": ") + systemError();
        return false;
    }
    return syncFolder(folderOf(path), error);
}

bool syncFolder(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced)
        *error =
            QStringLiteral("cannot flush the folder ") + path + QStringLiteral(" to disk: ") + systemError();
    // The descriptor is closed only after the message is built, so errno still tells why open or
    // fsync failed.
    if (fd >= 0)
        ::close(fd);
    return synced;
}

QString keptName(const QString &path, const QString &word)
{
    const QString stem = path + u'.' + word + u'-' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString candidate = stem;
    // Tries stem, then stem-2, stem-3 and so on, and returns the first name that does not exist
    // when it is checked.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n);
    return candidate;
}

QString unreadableName(const QString &path)
{
    return keptName(path, QStringLiteral("unreadable"));
}

} // namespace zelt::platform
