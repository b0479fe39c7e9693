#pragma once

#include "platform/mail/mail_reader.h"
#include "platform/shared_dictionary.h"
#include "storage/database_set.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zelt::test {

// One row of the reply queue.
struct QueuedReply
{
    QString identifier;
    QString rawMessage;
    QString additionDate;
};

// A queued message read back: its header lines (unfolded, names in lower case) and what MailReader
// makes of it, with the subject's encoded words decoded.
struct ReadBack
{
    QMultiMap<QString, QString> headers;
    platform::mail::MailContent content;
    QString subject;

    QString header(const QString &name) const { return headers.value(name.toLower()); }
    QStringList all(const QString &name) const { return headers.values(name.toLower()); }
};
ReadBack readBack(const QByteArray &source);

// A fresh base folder with the six database files (the starter rows: list Newsletter, default language
// English with its five system mails, the Statistics row) and a database set opened on the test's thread,
// as the remote-management engine opens its own. The configuration holds the system's addresses and
// the copy recipient, with ForwardAllMails off. Log lines shown in the error window are collected.
class TasksDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void addList(const QString &label, const QString &sendWelcomeMail, const QString &sendGoodbyeMail,
                 const QString &requireOptOut);
    void addLanguage(const QString &label, const QString &subjectPrefix, bool isDefault = false);
    void addProfile(const QString &address, const QString &subscribedLists,
                    const QString &language = QStringLiteral("English"),
                    const QString &status = QStringLiteral("OK"));
    // Commits every connection of the set, as the engine does after its intake.
    void commitAll();

    // The profile's columns as the engine's connection sees them (uncommitted writes included); empty
    // when there is no such profile.
    QVariantMap profile(const QString &address);
    int profileCount(const QString &address);
    QList<QueuedReply> queue();
    QString logText() const;

    TempHome m_home;
    storage::DatabaseSet m_databases;
    platform::SharedDictionary m_run;
    QStringList m_shown;
};

} // namespace zelt::test
