#pragma once

#include "engine_fixture.h"
#include "send_test_support.h"

#include "engines/remote_management/remote_management_engine.h"
#include "engines/remote_management/remote_management_poller.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zelt::test {

// One row of the reply queue.
struct QueueRow
{
    QString identifier;
    QString rawMessage;
    QString additionDate;
};

// A remote-management engine with its poller, a recording progress window and hooks that record what
// the poller asked of the main window.
struct RemoteHarness
{
    explicit RemoteHarness(engines::remote_management::RemoteManagementOptions options = {});

    // Starts a run as the start page does and lets the poller end it; true when it ended within
    // timeoutMs. The final status is status().
    bool runToEnd(int timeoutMs = 60000);
    // Ticks the poller until the run has ended (the worker done and the poller finished).
    bool finish(int timeoutMs = 60000);
    int status() const;
    qint64 value(const QString &key) const;
    bool has(const QString &key) const;

    RecordingView view;
    QStringList calls;
    std::shared_ptr<platform::SharedDictionary> scheduler = std::make_shared<platform::SharedDictionary>();
    engines::remote_management::RemoteManagementEngine engine;
    engines::remote_management::RemoteManagementPoller poller;
};

// A fresh base folder with the six database files (their starter rows: list "Newsletter", default
// language "English"), the GUI thread's connections and the mail settings filled in; the servers are
// the test's to set.
class RemoteManagementTest : public EngineDatabaseTest
{
protected:
    void SetUp() override;

    // Points the POP3 and SMTP settings at servers (plain connections).
    static void useServers(const QString &host, int pop3Port, int smtpPort, const QString &user,
                           const QString &password);
    // A raw command mail.
    static QByteArray commandMail(const QString &from, const QString &subject,
                                  const QString &body = QString());
    // "Action:*RequestSubscription**List:*<list>**Language:*English*".
    static QString subscriptionSubject(const QString &list = QStringLiteral("Newsletter"));

    static QList<QueueRow> queue();
    static void addQueueRow(const QString &identifier, const QByteArray &raw, const QString &additionDate);
    // The profile's SubscribedLists; empty when there is none.
    static QString subscriptions(const QString &address);
    static qint64 profileCount();
    static QString statistics(const QString &column);
    // Sets one column of every row of a table (names from the test only).
    static void setColumn(const QString &table, const QString &column, const QString &value);
};

} // namespace zelt::test
