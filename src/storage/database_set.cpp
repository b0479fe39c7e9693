#include "storage/database_set.h"

#include "platform/secret_keys.h"
#include "storage/disk_room.h"

namespace zelt::storage {

bool openDatabaseFile(sql::Connection &connection, DatabaseFile file, QString *error)
{
    if (connection.open(databaseFilePath(file), platform::databaseKey(), sql::OpenMode::MustExist))
        return true;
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

bool DatabaseSet::open(QString *error)
{
    for (DatabaseFile file : allDatabaseFiles()) {
        if (!openDatabaseFile(connection(file), file, error)) {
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
