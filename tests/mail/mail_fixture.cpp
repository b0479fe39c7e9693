/*
 * Implements the shared fixture and helpers for the mail tests. SetUp empties the configuration,
 * routes messages meant for the user into m_shown, then creates the database files and connects.
 * TearDown undoes these steps in reverse, so each test ends without open connections and without a
 * handler that still refers to the fixture. The free helpers read merge fixture files from a
 * folder fixed at build time and run a Python script that turns message sources into JSON.
 * Problems are reported as non-fatal test failures with an empty result.
 */
#include "mail_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace zelt::test {

void MailDatabaseTest::SetUp()
{
    App::ConfigDetails().reset();
    // The handler captures this, so TearDown must clear it before the fixture is destroyed.
    MyLog::setShowHandler([this](const QString &message) { m_shown.append(message); });
    // A failed ASSERT here ends the test, and the log text is printed with it so the cause of the
    // failure can be seen.
    ASSERT_TRUE(Databases::Create()) << logText().toStdString();
    ASSERT_TRUE(Databases::Connect()) << logText().toStdString();
}

void MailDatabaseTest::TearDown()
{
    // Connections close first, then the handler is cleared, then the configuration.
    Databases::Disconnect();
    MyLog::setShowHandler(nullptr);
    App::ConfigDetails().reset();
}

void MailDatabaseTest::addProfile(const QString &address, const QString &firstName, const QString &language,
                                  const QString &subscribedLists, const QString &deliverability)
{
    sql::Connection &profiles = App::DBUserProfiles();
    ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s, {{u"EMailAddress"_s, address},
                                                          {u"Salutation"_s, u"Dear"_s},
                                                          {u"FirstName"_s, firstName},
                                                          {u"LastName"_s, u"Smith"_s},
                                                          {u"CustomField1"_s, u"c1"_s},
                                                          {u"CustomField6"_s, u"c6"_s},
                                                          {u"Language"_s, language},
                                                          {u"SubscribedLists"_s, subscribedLists},
                                                          {u"ProfileStatus"_s, u"OK"_s},
                                                          {u"Deliverability"_s, deliverability}}))
        << profiles.errorMessage().toStdString();
    // The commit makes the row visible to the functions under test and leaves them no open
    // transaction.
    ASSERT_TRUE(profiles.commit()) << profiles.errorMessage().toStdString();
}

void MailDatabaseTest::addList(const QString &label, const QString &description)
{
    sql::Connection &lists = App::DBMailingLists();
    ASSERT_TRUE(lists.insertRecord(u"Lists"_s, {{u"Label"_s, label}, {u"Description"_s, description}}))
        << lists.errorMessage().toStdString();
    ASSERT_TRUE(lists.commit()) << lists.errorMessage().toStdString();
}

QString MailDatabaseTest::logText()
{
    QFile file(MyLog::logFilePath(0));
    // An unreadable file gives an empty string. Tests compare the log text before and after a
    // call, so an empty result on both sides still compares equal.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString mergeFixturePath(const QString &name)
{
    // ZELT_MERGE_FIXTURES_DIR must be a string literal, because it is joined to "/" by literal
    // concatenation.
    return QStringLiteral(ZELT_MERGE_FIXTURES_DIR "/") + name;
}

QString mergeFixture(const QString &name)
{
    QFile file(mergeFixturePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read fixture " << name.toStdString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QJsonObject parseWithPython(const QByteArray &source)
{
    QTemporaryFile file;
    // The message is written in full and flushed before Python reads the file. The file stays
    // open, so it exists until the function returns.
    if (!file.open() || file.write(source) != source.size() || !file.flush()) {
        ADD_FAILURE() << "cannot write the message for Python";
        return {};
    }
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {QStringLiteral(ZELT_MAIL_TESTS_DIR "/parse_message.py"), file.fileName()});
    // Waits up to 60 seconds. A timeout, a crash and a nonzero exit code all become one failure
    // carrying the script's error output.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        ADD_FAILURE() << "parse_message.py failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    // Invalid JSON and a JSON value other than an object are both rejected.
    if (!document.isObject()) {
        ADD_FAILURE() << "parse_message.py gave no JSON object: " << error.errorString().toStdString();
        return {};
    }
    return document.object();
}

} // namespace zelt::test
