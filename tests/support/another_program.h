#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace zelt::test {

// Another program opens each encrypted database file with the key, reads its schema and closes it again,
// as a user's own database tool does. Returns what it reported; empty when it read every file.
QString readByAnotherProgram(const QStringList &paths, const QByteArray &key);

// What another program reads in the file at path with the key: the first column of the query's first
// row, or the reason it could not read it.
QString askAnotherProgram(const QString &path, const QByteArray &key, const QString &query);

// The files below folder that process pid holds open although they were deleted.
QStringList deletedFilesHeldOpen(pid_t pid, const QString &folder);

// Whether process pid holds a lock of any kind on the file at path.
bool holdsLock(pid_t pid, const QString &path);

} // namespace zelt::test
