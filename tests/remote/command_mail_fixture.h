#pragma once

#include "platform/mail/mail_reader.h"
#include "platform/shared_dictionary.h"
#include "remote/command_mail.h"
#include "storage/database_set.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariantMap>

namespace zelt::test {

// The date of every subscription entry the fixture writes.
inline const QString kEntryDate = QStringLiteral("2024-05-01 10:00:00");

// The error texts in English, each as the error step appends it.
inline const QString kNoProfileText =
    QStringLiteral("There is no user profile available for this e-mail address.\n");
inline const QString kNoListText = QStringLiteral("There is no mailing list available with this label.\n");
inline const QString kIllogicalText =
    QStringLiteral("The requested command would execute an illogical action.\n");

// What one call of the recognition left behind.
struct Recognition
{
    RemoteManagement::CommandMailVerdict verdict;
    QVariantMap data;
    // The seven counters of the run after the call (all 0 before it).
    QVariantMap counters;
    QString databaseError;
};

// A fresh base folder with the six database files, a database set opened on the test's thread as an
// engine opens its own, the system's own addresses configured and these rows:
//   lists: Newsletter (sample row), News, MyNews, Intern (internal);
//   languages: English (sample row, default), Deutsch;
//   profiles: anna (Deutsch, News OK), bert (English, News OPTIN), carl (no language, News OPTOUT,
//   Intern OPTIN), dora (BLOCKED, News OK), emil (DISABLED, English, News OPTIN), fritz (English,
//   Newsletter OK, MyNews OPTOUT), all @example.org.
class CommandMailTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void addProfile(const QString &address, const QString &subscribed, const QString &language,
                    const QString &status = QStringLiteral("OK"));
    void addList(const QString &label, bool internal);
    void addLanguage(const QString &label, bool isDefault);
    void commit();

    static platform::mail::MailContent mail(const QString &from, const QString &subject,
                                            const QString &plain = {}, const QString &html = {});
    // Runs the recognition on one mail with fresh data and fresh counters.
    Recognition recognize(const platform::mail::MailContent &message);

    // The counters as a run starts them, with one of them set to 1 (none when key is empty).
    static QVariantMap countersWith(const QString &key);

    TempHome m_home;
    storage::DatabaseSet m_databases;
    platform::SharedDictionary m_run;
};

} // namespace zelt::test
