#include "storage/database_set.h"

#include "platform/secret_keys.h"
#include "storage/disk_room.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace zelt::storage {
namespace {

// The side files of the database file at path that are there now.
QStringList sideFilesOf(const QString &path)
{
    QStringList there;
    for (const QString &ending : databaseSideFileEndings()) {
        if (QFileInfo::exists(path + ending))
            there.append(path + ending);
    }
    return there;
}

// Removes the side files of the database file at path that an open which failed made (those not in
// before): they hold nothing, and a failed open leaves the folder as it found it.
void removeSideFilesMadeSince(const QString &path, const QStringList &before)
{
    for (const QString &side : sideFilesOf(path)) {
        if (!before.contains(side))
            QFile::remove(side);
    }
}

} // namespace

bool openDatabaseFile(sql::Connection &connection, DatabaseFile file, QString *error, FailedOpen failed)
{
    const QString path = databaseFilePath(file);
    const QStringList sidesBefore = sideFilesOf(path);
    if (connection.open(path, platform::databaseKey(), sql::OpenMode::MustExist))
        return true;
    // The failed open has closed the connection (keeping its error), so nothing of it holds them.
    if (failed == FailedOpen::RemoveSideFilesItMade)
        removeSideFilesMadeSince(path, sidesBefore);
    if (error) {
        const QString engine =
            QString::number(connection.errorCode()) + QStringLiteral(": ") + connection.errorMessage();
        *error = isLackOfRoom(connection.errorCode(), databaseFolder())
                     ? databaseFileName(file) + QStringLiteral(" cannot be opened: ") +
                           lackOfRoom(databaseFolder()) +
                           QStringLiteral(
                               " for the files the database engine keeps beside it; free some space (DB "
                               "engine error... ") +
                           engine + u')'
                     : databaseFileName(file) + QStringLiteral(" cannot be opened... ") + engine;
    }
    return false;
}

bool DatabaseSet::open(QString *error, FailedOpen failed)
{
    for (DatabaseFile file : allDatabaseFiles()) {
        if (!openDatabaseFile(connection(file), file, error, failed)) {
            close();
            return false;
        }
    }
    return true;
}

void DatabaseSet::close()
{
    for (sql::Connection &connection : m_connections)
        connection.close();
}

bool DatabaseSet::isOpen() const
{
    for (const sql::Connection &connection : m_connections) {
        if (!connection.isOpen())
            return false;
    }
    return true;
}

sql::Connection &DatabaseSet::connection(DatabaseFile file)
{
    return m_connections[std::size_t(file)];
}

} // namespace zelt::storage
