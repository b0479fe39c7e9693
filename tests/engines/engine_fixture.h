#pragma once

#include "temp_home.h"

#include "storage/database_files.h"
#include "storage/sql/connection.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace zelt::test {

// A fresh base folder with the six database files created and the GUI thread's connections open, an
// empty configuration but for the sender addresses, and every message shown to the user collected
// instead of opening a window.
class EngineDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A subscription entry "label,STATE,date|".
    static QString entry(const QString &label, const QString &state = QStringLiteral("OK"));
    // Adds one profile (committed).
    static void addProfile(const QString &address, const QString &firstName, const QString &subscribedLists,
                           const QString &status = QStringLiteral("OK"),
                           const QString &language = QStringLiteral("English"),
                           const QString &deliverability = QStringLiteral("100"));
    // Adds one archive row (committed).
    static void addArchiveRow(const QString &identifier, const QString &pending, const QString &success,
                              const QString &failed, const QString &status = QStringLiteral("PAUSED"),
                              const QString &targetList = QStringLiteral("News"));
    // A column of an archive row, or of a profile, as stored.
    static QString archiveField(const QString &identifier, const QString &column);
    static QString deliverability(const QString &address);
    // The whole active log file.
    static QString logText();

    TempHome m_home;
    QStringList m_shown;
};

// Another connection holds the write lock of one of the six files, as another program may, from its
// construction until it goes: the program's writes to that file wait their busy time and fail.
class HeldWriteLock
{
public:
    explicit HeldWriteLock(storage::DatabaseFile file);
    ~HeldWriteLock() { m_holder.rollback(); }
    HeldWriteLock(const HeldWriteLock &) = delete;
    HeldWriteLock &operator=(const HeldWriteLock &) = delete;

private:
    sql::Connection m_holder;
};

} // namespace zelt::test
