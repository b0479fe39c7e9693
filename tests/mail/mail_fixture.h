#pragma once

#include "platform/app_state.h"
#include "platform/log.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace zelt::test {

// A fresh base folder with the six database files created and the GUI thread's connections open, an
// empty configuration, and every message shown to the user collected instead of opening a window.
class MailDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds one profile (committed); the other columns keep their defaults of the table.
    static void addProfile(const QString &address, const QString &firstName, const QString &language,
                           const QString &subscribedLists = QString(),
                           const QString &deliverability = QStringLiteral("100"));
    // Adds one list (committed).
    static void addList(const QString &label, const QString &description);
    // The whole active log file.
    static QString logText();

    TempHome m_home;
    QStringList m_shown;
};

// The path of a file in tests/fixtures/merge.
QString mergeFixturePath(const QString &name);
// The contents of a file in tests/fixtures/merge as UTF-8 text.
QString mergeFixture(const QString &name);

// Parses a message source with Python's email package (tests/mail/parse_message.py, run with
// /usr/bin/python3): the decoded headers, subject, addresses, body texts and attachments as JSON.
// An empty object, with a test failure, when the script cannot run.
QJsonObject parseWithPython(const QByteArray &source);

} // namespace zelt::test
