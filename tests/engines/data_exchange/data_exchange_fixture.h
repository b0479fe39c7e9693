#pragma once

#include "engine_fixture.h"

#include "platform/app_state.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include <QFile>
#include <QStringList>

namespace zelt::test {

// The engine fixture with an empty profile table, a connection of the run's own (as a worker opens it)
// and files in the test's base folder.
class DataExchangeTest : public EngineDatabaseTest
{
protected:
    void SetUp() override
    {
        EngineDatabaseTest::SetUp();
        ASSERT_TRUE(App::DBUserProfiles().execute(QStringLiteral("DELETE FROM UserProfiles")));
        ASSERT_TRUE(App::DBUserProfiles().commit());
        QString reason;
        ASSERT_TRUE(storage::openDatabaseFile(m_profiles, storage::DatabaseFile::UserProfiles, &reason))
            << reason.toStdString();
    }
    void TearDown() override
    {
        m_profiles.close();
        EngineDatabaseTest::TearDown();
    }

    // Writes bytes to a file of the base folder and returns its path.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_home.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(out.write(bytes), bytes.size());
        return path;
    }
    static QByteArray contents(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Every stored profile as "column=value" pieces joined by "|", in the table's order; NULL as "∅".
    static QStringList storedProfiles(const QStringList &columns)
    {
        sql::RecordSet rows = App::DBUserProfiles().select(QStringLiteral("SELECT ") + columns.join(u',') +
                                                           QStringLiteral(" FROM UserProfiles ORDER BY rowid"));
        QStringList profiles;
        for (; !rows.eof(); rows.next()) {
            QStringList values;
            for (const QString &column : columns)
                values.append(rows.isNull(column) ? QStringLiteral("∅") : rows.field(column));
            profiles.append(values.join(u'|'));
        }
        return profiles;
    }

    sql::Connection m_profiles;
};

} // namespace zelt::test
