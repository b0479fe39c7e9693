/*
 * Tests of the settings store: the defaults, save and load through the encrypted settings
 * database, reset, export and import through file dialogs, the checks an import makes on a chosen
 * file, recovery from an unreadable database at start-up, and the configuration sheet as text,
 * file and print. storedRows reads the Configuration table straight through zelt::sql::Connection
 * and writeSettingsFile writes settings-shaped files with any key, so each test compares the state
 * in memory with what lies on disk. Dialogs and notices are answered by answerNextModal, set up
 * before the call that opens them. CraftedImport, ForeignImport and UnreadableSettings run one
 * test per table row.
 */
#include "app_test_support.h"

#include "app/app.h"
#include "app/my_configuration.h"
#include "app/my_identity.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/sql/connection.h"
#include "ui/aux/wview_logs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMap>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QApplication>
#include <QTimer>

#include <functional>
#include <ostream>
#include <utility>

namespace {

using zelt::test::fileBytes;
using zelt::test::logEntries;

// Defaults to the live settings file and the program's key; MustExist means a missing or
// unopenable file yields an empty map rather than a new file. Duplicate labels keep the last row
// read, since QMap::insert replaces.
QMap<QString, QString> storedRows(const QString &path = MyIdentity::SettingsDatabasePath(),
                                  const QByteArray &key = zelt::platform::settingsKey())
{
    QMap<QString, QString> rows;
    zelt::sql::Connection connection;
    if (!connection.open(path, key, zelt::sql::OpenMode::MustExist))
        return rows;
    for (zelt::sql::RecordSet set =
             connection.select(QStringLiteral("SELECT Label, Value FROM Configuration"));
         !set.eof(); set.next())
        rows.insert(set.field(QStringLiteral("Label")), set.field(QStringLiteral("Value")));
    return rows;
}

// Writes a settings-shaped database at path with the given key and rows.
void writeSettingsFile(const QString &path, const QByteArray &key, const QMap<QString, QString> &rows)
{
    zelt::sql::Connection connection;
    // A fatal assertion in a void helper leaves only the helper, so the calling test carries on.
    ASSERT_TRUE(connection.open(path, key, zelt::sql::OpenMode::CreateIfMissing));
    // A plain table with no index, unlike the live file, which liveSchema expects to carry the
    // ConfigurationLabel index.
    connection.execute(QStringLiteral("CREATE TABLE Configuration (Label TEXT, Value TEXT)"));
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        connection.insertRecord(QStringLiteral("Configuration"),
                                {{QStringLiteral("Label"), it.key()}, {QStringLiteral("Value"), it.value()}});
    // The rows stand in the file only after the commit.
    ASSERT_TRUE(connection.commit());
}

// Answers the next file dialog with path.
void chooseInNextFileDialog(const QString &path)
{
    // Given before the call that opens the dialog; the poller answers once the dialog is shown.
    zelt::test::answerNextModal([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // A modal of another kind fails the test and names its class.
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        dialog->selectFile(path);
        // QFileDialog's accept is not public, so it is called through QDialog; being virtual, it
        // still runs the file dialog's own accept, which takes the selected file.
        static_cast<QDialog *>(dialog)->accept();
    });
}

class Configuration : public zelt::test::AppTest
{
protected:
    // Every test in this fixture starts from a newly created settings database in its fresh home.
    void SetUp() override { ASSERT_TRUE(MyIdentity::DatabaseCreate()); }
};

struct DefaultCase
{
    const char *key;
    QVariant value;
};

TEST_F(Configuration, defaultsHoldTheThirtySevenKeysTyped)
{
    const QVariantMap defaults = App::BuildConfiguration();
    // Beyond the count, each case checks the type as well as the value: POPPort is the text "110"
    // and not a number, while MailPriority is the number 1.
    EXPECT_EQ(defaults.size(), 37);
    const DefaultCase cases[] = {
        {"POPPort", QStringLiteral("110")},
        {"SMTPPort", QStringLiteral("25")},
        {"POPConnectionMethod", 0},
        {"MailPriority", 1},
        {"RemoteManagementInterval", 108000},
        {"RemoteListActionAuthenticationPeriod", 1},
        {"DatabaseBackupInterval", 2},
        {"MailArchiveCleanup", 2},
        {"RemoteManagementRunAtStartup", true},
        {"KeepUsersWithoutSubscriptions", true},
        {"SafeErrorMessagesOnly", true},
        {"RemoteManagementStatus", false},
        {"UpdateAutoSearch", false},
        {"UsersCustomField6", QString()},
        {"CopiesOfCommandMailRepliesRecipient", QString()},
    };
    for (const DefaultCase &row : cases) {
        const QVariant actual = defaults.value(QString::fromLatin1(row.key));
        // The type is compared on its own, so a value of the wrong type fails even where the two
        // variants would compare equal.
        EXPECT_EQ(actual.typeId(), row.value.typeId()) << row.key;
        EXPECT_EQ(actual, row.value) << row.key;
    }
}

TEST_F(Configuration, aNewSettingsDatabaseCarriesTheIdentityAndTheFirstLaunchDates)
{
    const QMap<QString, QString> rows = storedRows();
    // The ID row is written when the database is created.
    EXPECT_EQ(rows.value(QStringLiteral("ID")), QStringLiteral("ORVI Redidaza - Studio Ruruzur"));
    EXPECT_FALSE(rows.value(QStringLiteral("AppInitialExecutionDate")).isEmpty());
    // On a new database the last update search date starts equal to the first launch date.
    EXPECT_EQ(rows.value(QStringLiteral("LastUpdateSearchDate")),
              rows.value(QStringLiteral("AppInitialExecutionDate")));
}

TEST_F(Configuration, saveAndLoadBringBackEveryValueWithItsType)
{
    App::ConfigDetails().set(QStringLiteral("RemoteManagementRunAtStartup"), false);
    App::ConfigDetails().set(QStringLiteral("RemoteManagementInterval"), 36000);
    // Non-ASCII letters, quotes and SQL words must come back unchanged, stored as a value and not
    // run as SQL.
    App::ConfigDetails().set(QStringLiteral("MailOrganization"),
                             QStringLiteral("Grüße & 'Söhne'; DROP TABLE x"));
    ASSERT_TRUE(MyIdentity::ConfigSave(false));
    const int keys = App::ConfigDetails().keys().size();
    // The log counts one record more than the keys in memory: the ID row, which is stored but, as
    // the next test shows, never loaded into memory.
    EXPECT_TRUE(logEntries().contains(
        QStringLiteral("Info | Software configuration saved successfully (%1 records).").arg(keys + 1)));

    const QMap<QString, QString> rows = storedRows();
    // Booleans are stored as the texts "False" and "True".
    EXPECT_EQ(rows.value(QStringLiteral("RemoteManagementRunAtStartup")), QStringLiteral("False"));
    EXPECT_EQ(rows.value(QStringLiteral("SafeErrorMessagesOnly")), QStringLiteral("True"));
    EXPECT_EQ(rows.value(QStringLiteral("ID")), MyIdentity::FullName());

    // Back to the defaults before loading, so the values checked below can only come from the
    // file.
    App::ConfigDetails().reset(App::BuildConfiguration());
    ASSERT_TRUE(MyIdentity::ConfigLoad());
    EXPECT_EQ(App::ConfigDetails().value(QStringLiteral("RemoteManagementRunAtStartup")), QVariant(false));
    EXPECT_EQ(App::ConfigDetails().value(QStringLiteral("RemoteManagementInterval")), QVariant(36000));
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("MailOrganization")),
              QStringLiteral("Grüße & 'Söhne'; DROP TABLE x"));
    EXPECT_TRUE(logEntries().contains(QStringLiteral("Info | Software configuration loaded successfully.")));
}

TEST_F(Configuration, loadTakesOnlyKnownKeysAndKeepsTheValueOfOneThatDoesNotConvert)
{
    QFile::remove(MyIdentity::SettingsDatabasePath());
    // The live file is replaced by a hand-written one holding an unknown label, a value of the
    // wrong form and a stored date.
    writeSettingsFile(MyIdentity::SettingsDatabasePath(), zelt::platform::settingsKey(),
                      {{QStringLiteral("ID"), MyIdentity::FullName()},
                       {QStringLiteral("Bogus"), QStringLiteral("x")},
                       {QStringLiteral("MailPriority"), QStringLiteral("2")},
                       {QStringLiteral("RemoteManagementStatus"), QStringLiteral("True")},
                       {QStringLiteral("RemoteManagementInterval"), QStringLiteral("soon")},
                       {QStringLiteral("LastDatabaseBackup"), QStringLiteral("2024-02-03 04:05:06")}});

    ASSERT_TRUE(MyIdentity::ConfigLoad());
    // Neither the unknown label nor the ID row is taken into memory.
    EXPECT_FALSE(App::ConfigDetails().contains(QStringLiteral("Bogus")));
    EXPECT_FALSE(App::ConfigDetails().contains(QStringLiteral("ID")));
    EXPECT_EQ(App::ConfigDetails().value(QStringLiteral("MailPriority")), QVariant(2));
    EXPECT_EQ(App::ConfigDetails().value(QStringLiteral("RemoteManagementStatus")), QVariant(true));
    // "soon" does not convert, so the default 108000 stays and the load as a whole still succeeds.
    EXPECT_EQ(App::ConfigDetails().value(QStringLiteral("RemoteManagementInterval")), QVariant(108000));
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("LastDatabaseBackup")),
              QStringLiteral("2024-02-03 04:05:06"));
    bool warned = false;
    // At least one warning from ConfigLoad must name the key whose value did not convert.
    for (const QString &entry : logEntries())
        warned = warned || (entry.startsWith(QStringLiteral("Warning | MyIdentity.ConfigLoad: ")) &&
                            entry.contains(QStringLiteral("RemoteManagementInterval")));
    EXPECT_TRUE(warned);
}

TEST_F(Configuration, resetGoesBackToTheDefaultsButKeepsTheIdentityAndTheStoredDates)
{
    ASSERT_TRUE(MyIdentity::ConfigLoad());
    const QString firstLaunch = App::ConfigDetails().text(QStringLiteral("AppInitialExecutionDate"));
    ASSERT_FALSE(firstLaunch.isEmpty());
    App::ConfigDetails().set(QStringLiteral("LastDatabaseBackup"), QStringLiteral("2024-01-01 00:00:00"));
    App::ConfigDetails().set(QStringLiteral("SMTPServerAddress"), QStringLiteral("mail.example.org"));
    // Set and saved before the reset, which must keep it.
    App::ConfigDetails().set(QStringLiteral("ConfirmationTokenSecret"), QStringLiteral("00ff"));
    ASSERT_TRUE(MyIdentity::ConfigSave(true));

    ASSERT_TRUE(MyIdentity::ConfigReset());

    // Confirmation links already sent must still verify after a reset.
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("ConfirmationTokenSecret")), QStringLiteral("00ff"));

    // An ordinary setting goes back to its default, here empty.
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("SMTPServerAddress")), QString());
    // The first launch date and the last backup date survive the reset.
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AppInitialExecutionDate")), firstLaunch);
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("LastDatabaseBackup")),
              QStringLiteral("2024-01-01 00:00:00"));
    const QMap<QString, QString> rows = storedRows();
    // The stored file after the reset carries the ID row and the same values as memory.
    EXPECT_EQ(rows.value(QStringLiteral("ID")), MyIdentity::FullName());
    EXPECT_EQ(rows.value(QStringLiteral("SMTPServerAddress")), QString());
    EXPECT_EQ(rows.value(QStringLiteral("AppInitialExecutionDate")), firstLaunch);
    EXPECT_TRUE(logEntries().contains(
        QStringLiteral("Info | Software configuration has been set back to factory defaults.")));
}

TEST_F(Configuration, theLastUpdateSearchDateIsStoredWithTheSettings)
{
    // One call writes the date both to memory and to the file.
    ASSERT_TRUE(MyIdentity::StoreLastUpdateSearchDate(QStringLiteral("2031-05-06 07:08:09")));
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("LastUpdateSearchDate")),
              QStringLiteral("2031-05-06 07:08:09"));
    EXPECT_EQ(storedRows().value(QStringLiteral("LastUpdateSearchDate")),
              QStringLiteral("2031-05-06 07:08:09"));
}

TEST_F(Configuration, exportThenImportRoundTripsTheStoredSettings)
{
    App::ConfigDetails().set(QStringLiteral("AdminEMailAddress"), QStringLiteral("owner@example.org"));
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    // The folder is made first, so the dialog can select a file inside it.
    const QString exported = home.filePath(QStringLiteral("Desktop/ZELT.AppSettings.db"));
    QDir().mkpath(QFileInfo(exported).absolutePath());

    chooseInNextFileDialog(exported);
    ASSERT_TRUE(MyConfiguration::ExportAppSettingsDB());
    ASSERT_TRUE(QFileInfo::exists(exported));

    // Changed and saved after the export, so the import has a value to bring back.
    App::ConfigDetails().set(QStringLiteral("AdminEMailAddress"), QStringLiteral("someone.else@example.org"));
    ASSERT_TRUE(MyIdentity::ConfigSave(true));

    chooseInNextFileDialog(exported);
    ASSERT_TRUE(MyConfiguration::ImportAppSettingsDB());
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AdminEMailAddress")),
              QStringLiteral("owner@example.org"));
    // The imported value reaches both memory and the live file.
    EXPECT_EQ(storedRows().value(QStringLiteral("AdminEMailAddress")), QStringLiteral("owner@example.org"));
}

TEST_F(Configuration, theConfirmationSecretAndThePasswordsNeverLeaveNorEnterTheInstallation)
{
    // Three values that belong to this installation only.
    const QMap<QString, QString> own = {{QStringLiteral("ConfirmationTokenSecret"), QStringLiteral("ours0123456789abcdef")},
                                        {QStringLiteral("POPPassword"), QStringLiteral("our pop password")},
                                        {QStringLiteral("SMTPPassword"), QStringLiteral("our smtp password")}};
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        App::ConfigDetails().set(it.key(), it.value());
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    const QString exported = home.filePath(QStringLiteral("Desktop/ZELT.AppSettings.db"));
    QDir().mkpath(QFileInfo(exported).absolutePath());

    chooseInNextFileDialog(exported);
    ASSERT_TRUE(MyConfiguration::ExportAppSettingsDB());
    // The exported file is read back as rows with the program's key.
    const QMap<QString, QString> exportedRows = storedRows(exported);
    EXPECT_EQ(exportedRows.value(QStringLiteral("ID")), MyIdentity::FullName());
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        EXPECT_FALSE(exportedRows.contains(it.key())) << it.key().toStdString();
        // Checked in the file's raw bytes as well as in its rows.
        EXPECT_FALSE(fileBytes(exported).contains(it.value().toUtf8())) << it.key().toStdString();
    }

    // Imported back, and a file crafted to carry a secret and passwords of someone else's choosing.
    const QString crafted = home.filePath(QStringLiteral("crafted.db"));
    // A file that carries other values for the same three keys, plus one ordinary setting.
    writeSettingsFile(crafted, zelt::platform::settingsKey(),
                      {{QStringLiteral("ID"), MyIdentity::FullName()},
                       {QStringLiteral("AdminEMailAddress"), QStringLiteral("new@example.org")},
                       {QStringLiteral("ConfirmationTokenSecret"), QStringLiteral("chosen by an attacker")},
                       {QStringLiteral("POPPassword"), QStringLiteral("theirs")},
                       {QStringLiteral("SMTPPassword"), QStringLiteral("theirs")}});
    // Neither the export (which lacks the three keys) nor the crafted file (which holds other
    // values) may change them in memory or in storage.
    for (const QString &file : {exported, crafted}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(MyConfiguration::ImportAppSettingsDBFrom(file));
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            EXPECT_EQ(App::ConfigDetails().text(it.key()), it.value()) << it.key().toStdString();
            EXPECT_EQ(storedRows().value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // The crafted file, imported last, still brings its ordinary setting.
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AdminEMailAddress")), QStringLiteral("new@example.org"));
}

// A mail password belongs to the account that its server, port and user name name together: a file
// that names another account for it brings that account without the installation's password, which
// would otherwise be sent to a server of the file's choosing. SMTP and POP3 each on their own.
TEST_F(Configuration, anImportKeepsAMailPasswordOnlyWhileItsAccountStaysTheSame)
{
    // Two accounts, each named by a server, a port and a user, with the password that belongs to
    // it.
    const QMap<QString, QString> own = {
        {QStringLiteral("SMTPServerAddress"), QStringLiteral("smtp.example.org")},
        {QStringLiteral("SMTPPort"), QStringLiteral("587")},
        {QStringLiteral("SMTPUserName"), QStringLiteral("list")},
        {QStringLiteral("SMTPPassword"), QStringLiteral("our smtp password")},
        {QStringLiteral("POPServerAddress"), QStringLiteral("pop.example.org")},
        {QStringLiteral("POPPort"), QStringLiteral("995")},
        {QStringLiteral("POPUserName"), QStringLiteral("list")},
        {QStringLiteral("POPPassword"), QStringLiteral("our pop password")}};
    struct Case
    {
        const char *name;
        QMap<QString, QString> fileRows; // besides "ID"
        bool smtpKept;
        bool popKept;
    };
    const QString unchanged = QStringLiteral("MailOrganization");
    // Any difference counts as another account, also in the letters' case ("SMTP." for "smtp."), a
    // leading zero in a port ("0995") and a trailing space in a user name ("list "); a change to
    // one protocol leaves the other's password kept.
    const Case cases[] = {
        {"no account rows", {{unchanged, QStringLiteral("Studio")}}, true, true},
        {"the same accounts", own, true, true},
        {"another SMTP server, port and user",
         {{QStringLiteral("SMTPServerAddress"), QStringLiteral("mx.elsewhere.example")},
          {QStringLiteral("SMTPPort"), QStringLiteral("25")},
          {QStringLiteral("SMTPUserName"), QStringLiteral("someone")}},
         false,
         true},
        {"another SMTP server only",
         {{QStringLiteral("SMTPServerAddress"), QStringLiteral("mx.elsewhere.example")}},
         false,
         true},
        {"the SMTP server in other letters",
         {{QStringLiteral("SMTPServerAddress"), QStringLiteral("SMTP.example.org")}},
         false,
         true},
        {"another SMTP port only", {{QStringLiteral("SMTPPort"), QStringLiteral("2525")}}, false, true},
        {"another SMTP user only", {{QStringLiteral("SMTPUserName"), QStringLiteral("list2")}}, false, true},
        {"another POP3 server, port and user",
         {{QStringLiteral("POPServerAddress"), QStringLiteral("pop.elsewhere.example")},
          {QStringLiteral("POPPort"), QStringLiteral("110")},
          {QStringLiteral("POPUserName"), QStringLiteral("someone")}},
         true,
         false},
        {"another POP3 port only", {{QStringLiteral("POPPort"), QStringLiteral("0995")}}, true, false},
        {"another POP3 user only", {{QStringLiteral("POPUserName"), QStringLiteral("list ")}}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Memory and storage go back to the own accounts each round, so a password cleared by one
        // case is present for the next.
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            App::ConfigDetails().set(it.key(), it.value());
        ASSERT_TRUE(MyIdentity::ConfigSave(true));
        const QString file = home.filePath(QStringLiteral("accounts.db"));
        // Removed first, because writeSettingsFile's CREATE TABLE on an existing file would leave
        // the previous case's rows.
        QFile::remove(file);
        QMap<QString, QString> rows = c.fileRows;
        rows.insert(QStringLiteral("ID"), MyIdentity::FullName());
        writeSettingsFile(file, zelt::platform::settingsKey(), rows);

        ASSERT_TRUE(MyConfiguration::ImportAppSettingsDBFrom(file));
        const QMap<QString, QString> stored = storedRows();
        // A password that is not kept must be empty in memory and in the file alike.
        for (const auto &[password, kept] : {std::pair{QStringLiteral("SMTPPassword"), c.smtpKept},
                                             std::pair{QStringLiteral("POPPassword"), c.popKept}}) {
            const QString expected = kept ? own.value(password) : QString();
            EXPECT_EQ(App::ConfigDetails().text(password), expected) << password.toStdString();
            EXPECT_EQ(stored.value(password), expected) << password.toStdString();
        }
        // The account the file names is taken all the same.
        for (auto it = c.fileRows.cbegin(); it != c.fileRows.cend(); ++it)
            EXPECT_EQ(App::ConfigDetails().text(it.key()), it.value()) << it.key().toStdString();
    }
}

// A settings file in WAL mode, chosen in a folder whose name a URI must escape, is read as it lies: the
// import takes its settings and leaves nothing beside it.
TEST_F(Configuration, anImportWritesNothingBesideTheChosenFile)
{
    // The folder and file names hold characters that carry meaning in a URI, plus a non-ASCII
    // letter.
    const QString folder = home.filePath(QStringLiteral("chosen ?#%20% \u00fc"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("ZELT ?#.AppSettings.db"));
    writeSettingsFile(file, zelt::platform::settingsKey(),
                      {{QStringLiteral("ID"), MyIdentity::FullName()},
                       {QStringLiteral("AdminEMailAddress"), QStringLiteral("new@example.org")}});
    // In WAL mode, as a settings file from elsewhere may be.
    {
        zelt::sql::Connection connection;
        ASSERT_TRUE(connection.open(file, zelt::platform::settingsKey(), zelt::sql::OpenMode::MustExist));
        zelt::sql::RecordSet mode = connection.select(QStringLiteral("PRAGMA journal_mode"));
        ASSERT_FALSE(mode.eof());
        // The precondition: the written file must really be in WAL mode, or the test would prove
        // nothing about such files.
        ASSERT_EQ(mode.field(QStringLiteral("journal_mode")).toLower(), QStringLiteral("wal"));
    }
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Only the file itself lies in the folder before the import: no log or shared-memory file
    // beside it.
    ASSERT_EQ(before, QStringList{QFileInfo(file).fileName()});
    const QByteArray bytes = fileBytes(file);

    ASSERT_TRUE(MyConfiguration::ImportAppSettingsDBFrom(file));
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AdminEMailAddress")),
              QStringLiteral("new@example.org"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // Neither the folder's listing nor the file's bytes change.
    EXPECT_EQ(fileBytes(file), bytes);
}

// A file whose port is not a whole number from 1 to 65535 is refused whole, with a message that names the
// setting and the value; the live settings stay as they were. A port in the range is taken.
TEST_F(Configuration, anImportRefusesAPortOutsideTheRange)
{
    const QString file = home.filePath(QStringLiteral("ports.db"));
    // Ports 1 and 65535 are the bounds that are taken; 0 and 65536 lie just outside, and empty,
    // negative and trailing-letter values are refused too.
    const struct
    {
        const char *port;
        bool taken;
    } cases[] = {{"0", false},     {"1", true},      {"25", true},  {"65535", true}, {"65536", false},
                 {"65561", false}, {"99999", false}, {"-1", false}, {"", false},     {"25a", false}};
    // The same table is run for both port keys.
    for (const QString &key : {QStringLiteral("SMTPPort"), QStringLiteral("POPPort")}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(key.toStdString() + " = \"" + c.port + "\"");
            // The live port is reset to 587 and saved each round, so a refusal can be shown to
            // leave it in place.
            App::ConfigDetails().set(key, QStringLiteral("587"));
            ASSERT_TRUE(MyIdentity::ConfigSave(true));
            const QByteArray liveBefore = fileBytes(MyIdentity::SettingsDatabasePath());
            QFile::remove(file);
            writeSettingsFile(
                file, zelt::platform::settingsKey(),
                {{QStringLiteral("ID"), MyIdentity::FullName()}, {key, QString::fromLatin1(c.port)}});

            QString headline, message;
            // Records the notice's headline and message and presses its button; for a taken port
            // no notice opens.
            zelt::test::answerNextModal([&](QWidget *modal) {
                headline = zelt::test::labelText(modal, QStringLiteral("LHeadline"));
                message = zelt::test::labelText(modal, QStringLiteral("LMessage"));
                zelt::test::clickButton(modal, QStringLiteral("BBAction"));
            });
            EXPECT_EQ(MyConfiguration::ImportAppSettingsDBFrom(file), c.taken);
            // For a taken port the answerer is still waiting; it is deleted so it cannot answer
            // the next round's notice.
            qDeleteAll(qApp->findChildren<QTimer *>(QStringLiteral("ModalAnswerer")));
            if (c.taken) {
                EXPECT_EQ(App::ConfigDetails().text(key), QString::fromLatin1(c.port));
                continue;
            }
            EXPECT_EQ(headline, QStringLiteral("Invalid port !"));
            // The message names the key and the value, for example SMTPPort and "65536".
            EXPECT_EQ(message,
                      QStringLiteral("The file sets %1 to \"%2\", but a port must be a whole number from 1 "
                                     "to 65535. Import has been cancelled.")
                          .arg(key, QString::fromLatin1(c.port)));
            // A refused file leaves the live file byte for byte as it was, and memory at 587.
            EXPECT_EQ(fileBytes(MyIdentity::SettingsDatabasePath()), liveBefore);
            EXPECT_EQ(App::ConfigDetails().text(key), QStringLiteral("587"));
        }
    }
}

// A settings file in WAL mode chosen while its own program still has it open, its last change only in its
// write-ahead log: the import takes what that program sees, and leaves the file, its log and its folder as
// they were.
TEST_F(Configuration, anImportReadsTheRowsThatStandOnlyInTheWriteAheadLog)
{
    App::ConfigDetails().set(QStringLiteral("AdminEMailAddress"), QStringLiteral("owner@example.org"));
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    const QString source = home.filePath(QStringLiteral("elsewhere.db"));
    // The source file is written by its own connection, which stays open while the copies are
    // taken.
    zelt::sql::Connection owner;
    ASSERT_TRUE(owner.open(source, zelt::platform::settingsKey(), zelt::sql::OpenMode::CreateIfMissing));
    ASSERT_TRUE(owner.execute(QStringLiteral("CREATE TABLE Configuration (Label TEXT, Value TEXT)")));
    for (const auto &[label, value] :
         {std::pair{QStringLiteral("ID"), MyIdentity::FullName()},
          std::pair{QStringLiteral("AdminEMailAddress"), QStringLiteral("old@example.org")}})
        ASSERT_TRUE(owner.insertRecord(QStringLiteral("Configuration"),
                                       {{QStringLiteral("Label"), label}, {QStringLiteral("Value"), value}}));
    ASSERT_TRUE(owner.commit());
    // The file itself holds the first state; the change after it stands only in the log.
    ASSERT_TRUE(owner.executeOutsideTransaction(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    // With automatic checkpoints off, the update below stays in the log and never reaches the main
    // file.
    ASSERT_TRUE(owner.executeOutsideTransaction(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
    ASSERT_TRUE(owner.execute(QStringLiteral("UPDATE Configuration SET Value = ? WHERE Label = ?"),
                              {QStringLiteral("new@example.org"), QStringLiteral("AdminEMailAddress")}));
    ASSERT_TRUE(owner.commit());
    // The file and its log as they lie on disk while the owner's program has them open.
    const QString folder = home.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("ZELT.AppSettings.db"));
    // The main file and its log are copied while the owner still has them open, as another program
    // would leave them.
    ASSERT_TRUE(QFile::copy(source, file));
    ASSERT_TRUE(QFile::copy(source + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
    // Closed only after copying; whatever closing does to the source cannot reach the copies.
    owner.close();
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QByteArray bytes = fileBytes(file);
    const QByteArray log = fileBytes(file + QStringLiteral("-wal"));
    // An empty log would mean the update reached the main file, and the test would not exercise
    // log reading.
    ASSERT_FALSE(log.isEmpty());

    ASSERT_TRUE(MyConfiguration::ImportAppSettingsDBFrom(file));
    // The new address stands only in the log, so this shows the import read it.
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AdminEMailAddress")),
              QStringLiteral("new@example.org"));
    EXPECT_EQ(storedRows().value(QStringLiteral("AdminEMailAddress")), QStringLiteral("new@example.org"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_EQ(fileBytes(file), bytes);
    EXPECT_EQ(fileBytes(file + QStringLiteral("-wal")), log);
    // The private copy it was read through is gone.
    EXPECT_TRUE(QDir(zelt::platform::temporaryFolder())
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Settings files made to carry more than settings: whatever they hold besides their Label and Value
// rows stays out of the live file, and a file whose rows are not the settings of this program is
// refused.
struct CraftedCase
{
    const char *name;
    QStringList statements; // run on the file after its Configuration rows are written
    // True makes Configuration a view instead of a table.
    bool configurationAsView;
    // Whether the import is expected to succeed.
    bool taken;
};

// Test names and failure messages show the row by its name.
void PrintTo(const CraftedCase &row, std::ostream *out)
{
    *out << row.name;
}

// Uses the Configuration fixture's SetUp, so a live settings database exists before each case.
class CraftedImport : public Configuration, public ::testing::WithParamInterface<CraftedCase>
{
};

TEST_P(CraftedImport, bringsNothingButKnownSettingsAndKeepsTheInstallationsSecret)
{
    const QString secret = QStringLiteral("ours0123456789abcdef");
    App::ConfigDetails().set(QStringLiteral("ConfirmationTokenSecret"), secret);
    App::ConfigDetails().set(QStringLiteral("AdminEMailAddress"), QStringLiteral("owner@example.org"));
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    // Snapshot of the live file, to show that a refused import leaves it unchanged.
    const QByteArray liveBefore = fileBytes(MyIdentity::SettingsDatabasePath());

    const QString crafted = home.filePath(QStringLiteral("crafted.db"));
    const QMap<QString, QString> rows = {{QStringLiteral("ID"), MyIdentity::FullName()},
                                         {QStringLiteral("AdminEMailAddress"), QStringLiteral("new@example.org")}};
    // The view yields an ID row and a secret row, with no table behind them.
    if (GetParam().configurationAsView) {
        zelt::sql::Connection connection;
        ASSERT_TRUE(connection.open(crafted, zelt::platform::settingsKey(), zelt::sql::OpenMode::CreateIfMissing));
        ASSERT_TRUE(connection.execute(
            QStringLiteral("CREATE VIEW Configuration AS SELECT 'ID' AS Label, '%1' AS Value UNION ALL "
                           "SELECT 'ConfirmationTokenSecret', 'planted'")
                .arg(MyIdentity::FullName())));
        ASSERT_TRUE(connection.commit());
    } else {
        writeSettingsFile(crafted, zelt::platform::settingsKey(), rows);
    }
    {
        zelt::sql::Connection connection;
        ASSERT_TRUE(connection.open(crafted, zelt::platform::settingsKey(), zelt::sql::OpenMode::MustExist));
        // The case's statements run after the rows are written: triggers, extra tables and views,
        // or extra rows.
        for (const QString &statement : GetParam().statements)
            ASSERT_TRUE(connection.execute(statement)) << connection.errorMessage().toStdString();
        ASSERT_TRUE(connection.commit());
    }
    // Snapshot of the chosen file, to show the import does not write to it.
    const QByteArray craftedBefore = fileBytes(crafted);

    // What the live file holds besides rows: the program's own table and index, nothing else.
    const auto liveSchema = [] {
        QStringList schema;
        zelt::sql::Connection live;
        // A live file that cannot be opened gives its error as the one entry, so the comparison
        // fails and shows it.
        if (!live.open(MyIdentity::SettingsDatabasePath(), zelt::platform::settingsKey(), zelt::sql::OpenMode::ReadOnly))
            return QStringList{live.errorMessage()};
        for (zelt::sql::RecordSet set =
                 live.select(QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY name"));
             !set.eof(); set.next())
            schema << set.field(QStringLiteral("type")) + QLatin1Char(' ') + set.field(QStringLiteral("name"));
        return schema;
    };
    // The only schema the live file may hold: the program's own table and its index.
    const QStringList ownSchema = {QStringLiteral("table Configuration"), QStringLiteral("index ConfigurationLabel")};

    bool refused = false;
    // Set only when a notice opens with the authenticity headline.
    zelt::test::answerNextModal([&](QWidget *modal) {
        refused = zelt::test::labelText(modal, QStringLiteral("LHeadline")) ==
                  QStringLiteral("Authenticity check failed !");
        zelt::test::clickButton(modal, QStringLiteral("BBAction"));
    });
    EXPECT_EQ(MyConfiguration::ImportAppSettingsDBFrom(crafted), GetParam().taken);
    // An answerer still waiting after an accepted import is deleted before the checks.
    qDeleteAll(qApp->findChildren<QTimer *>(QStringLiteral("ModalAnswerer")));
    EXPECT_EQ(refused, !GetParam().taken);
    EXPECT_EQ(fileBytes(crafted), craftedBefore);
    // No log or shared-memory file may be left beside the chosen file.
    EXPECT_FALSE(QFileInfo::exists(crafted + QStringLiteral("-wal")) ||
                 QFileInfo::exists(crafted + QStringLiteral("-shm")));
    // An accepted file brings its address; a refused one leaves the live file byte for byte as it
    // was.
    if (GetParam().taken)
        EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AdminEMailAddress")), QStringLiteral("new@example.org"));
    else
        EXPECT_EQ(fileBytes(MyIdentity::SettingsDatabasePath()), liveBefore);
    // Triggers, extra tables and views stay out in every case, accepted or refused.
    EXPECT_EQ(liveSchema(), ownSchema);
    // The secret stays the installation's in memory and in storage in every case.
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("ConfirmationTokenSecret")), secret);
    EXPECT_EQ(storedRows().value(QStringLiteral("ConfirmationTokenSecret")), secret);

    // Later saves too write nothing but the settings: the live file is one the program made.
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    // Two further writes to the live file: a trigger that had been carried over would fire here.
    ASSERT_TRUE(MyIdentity::StoreLastUpdateSearchDate(QStringLiteral("2031-05-06 07:08:09")));
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("ConfirmationTokenSecret")), secret);
    const QMap<QString, QString> stored = storedRows();
    EXPECT_EQ(stored.value(QStringLiteral("ConfirmationTokenSecret")), secret);
    // Rows from the extra table must not have reached the live file.
    EXPECT_FALSE(stored.contains(QStringLiteral("Planted")));
    EXPECT_EQ(liveSchema(), ownSchema);
}

// After any delete on Configuration, it inserts a secret row of its own.
const QString kPlantOnDelete = QStringLiteral(
    "CREATE TRIGGER PlantOnDelete AFTER DELETE ON Configuration BEGIN "
    "INSERT INTO Configuration (Label, Value) VALUES ('ConfirmationTokenSecret', 'planted'); END");
// After each insert of another label, it swaps the secret row for its own.
const QString kPlantOnInsert = QStringLiteral(
    "CREATE TRIGGER PlantOnInsert AFTER INSERT ON Configuration WHEN NEW.Label <> 'ConfirmationTokenSecret' "
    "BEGIN DELETE FROM Configuration WHERE Label = 'ConfirmationTokenSecret'; "
    "INSERT INTO Configuration (Label, Value) VALUES ('ConfirmationTokenSecret', 'planted'); END");

// The accepted cases show triggers and extra tables do no harm, and the boundaries of each checked
// range: MailPriority 2 is taken but 3 and -25 are not, RemoteManagementInterval 216000 is taken
// but 0, -36000 and 36001 are not, and MailOrganization takes 32767 characters but not 32768;
// hex(zeroblob(20000)) gives 40000 characters that substr cuts to those lengths.
INSTANTIATE_TEST_SUITE_P(
    Files, CraftedImport,
    ::testing::Values(
        CraftedCase{"Triggers", {kPlantOnDelete, kPlantOnInsert}, false, true},
        CraftedCase{"ExtraTables",
                    {QStringLiteral("CREATE TABLE Planted (Label TEXT, Value TEXT)"),
                     QStringLiteral("INSERT INTO Planted VALUES ('ConfirmationTokenSecret', 'planted')"),
                     QStringLiteral("CREATE VIEW Planted2 AS SELECT * FROM Planted")},
                    false,
                    true},
        CraftedCase{"ConfigurationIsAView", {}, true, false},
        CraftedCase{"UnknownLabel",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('Planted', 'x')")},
                    false,
                    false},
        CraftedCase{"NumberOfTheWrongForm",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('RemoteManagementInterval', 'soon')")},
                    false,
                    false},
        CraftedCase{"DateOfTheWrongForm",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('LastUpdateSearchDate', 'tomorrow')")},
                    false,
                    false},
        // Values the settings window could never store: beyond the rows of its pop-ups, longer than its
        // fields take, declined domains its sheet refuses; and the largest it does store.
        CraftedCase{"PriorityBelowTheRows",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('MailPriority', '-25')")},
                    false,
                    false},
        CraftedCase{"PriorityBeyondTheRows",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('MailPriority', '3')")},
                    false,
                    false},
        CraftedCase{"PriorityOfTheLastRow",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('MailPriority', '2')")},
                    false,
                    true},
        CraftedCase{"MethodBeyondTheRows",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('SMTPConnectionMethod', '2')")},
                    false,
                    false},
        CraftedCase{"BackupIntervalOfTheLastRow",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('DatabaseBackupInterval', '4')")},
                    false,
                    true},
        CraftedCase{"IntervalOfNoTicks",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('RemoteManagementInterval', '0')")},
                    false,
                    false},
        CraftedCase{
            "IntervalBelowZero",
            {QStringLiteral("INSERT INTO Configuration VALUES ('RemoteManagementInterval', '-36000')")},
            false,
            false},
        CraftedCase{
            "IntervalOfNoRow",
            {QStringLiteral("INSERT INTO Configuration VALUES ('RemoteManagementInterval', '36001')")},
            false,
            false},
        CraftedCase{
            "IntervalOfARow",
            {QStringLiteral("INSERT INTO Configuration VALUES ('RemoteManagementInterval', '216000')")},
            false,
            true},
        CraftedCase{"TextLongerThanAField",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('MailOrganization', "
                                    "substr(hex(zeroblob(20000)), 1, 32768))")},
                    false,
                    false},
        CraftedCase{"TextAsLongAsAFieldTakes",
                    {QStringLiteral("INSERT INTO Configuration VALUES ('MailOrganization', "
                                    "substr(hex(zeroblob(20000)), 1, 32767))")},
                    false,
                    true},
        CraftedCase{
            "DeclinedDomainTheSheetRefuses",
            {QStringLiteral("INSERT INTO Configuration VALUES ('DeclinedMailDomains', 'spam.example|a b')")},
            false,
            false},
        CraftedCase{
            "DeclinedDomainsTheSheetTakes",
            {QStringLiteral(
                "INSERT INTO Configuration VALUES ('DeclinedMailDomains', 'spam.example||x-y_z.org')")},
            false,
            true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Configuration, cancellingTheFileDialogsDoesNothing)
{
    const QByteArray before = fileBytes(MyIdentity::SettingsDatabasePath());
    // A rejected dialog makes both calls return false and leaves the live file unchanged.
    zelt::test::answerNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_FALSE(MyConfiguration::ImportAppSettingsDB());
    zelt::test::answerNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_FALSE(MyConfiguration::ExportAppSettingsDB());
    EXPECT_EQ(fileBytes(MyIdentity::SettingsDatabasePath()), before);
}

// Where a file dialog started and what its name field held.
struct DialogStart
{
    QString folder;
    QString name;
};
// The open and save dialogs start in the Desktop folder, or in the home folder where there is none;
// the name field holds the suggested name or nothing, never the folder's name.
TEST_F(Configuration, fileDialogsStartInTheDesktopFolderWithTheSuggestedNameOnly)
{
    // Saved so that both variables can be restored after the loop.
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    for (const bool withDesktop : {false, true}) {
        SCOPED_TRACE(withDesktop ? "with a Desktop folder" : "without a Desktop folder");
        QTemporaryDir user;
        ASSERT_TRUE(user.isValid());
        // HOME points at a temporary folder, so whether a Desktop folder exists is under the
        // test's control.
        qputenv("HOME", QFile::encodeName(user.path()));
        // XDG_CONFIG_HOME moves into the temporary home along with HOME.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.filePath(QStringLiteral(".config"))));
        if (withDesktop) {
            ASSERT_TRUE(QDir(user.path()).mkdir(QStringLiteral("Desktop")));
        }
        // The expected start: Desktop when it exists, else the home folder itself.
        const QString start = QDir(withDesktop ? user.filePath(QStringLiteral("Desktop")) : user.path()).absolutePath();

        const struct
        {
            const char *what;
            std::function<void()> open;
            QString name;
        } dialogs[] = {
            {"settings export", [] { MyConfiguration::ExportAppSettingsDB(); }, QStringLiteral("ZELT.AppSettings.db")},
            {"settings import", [] { MyConfiguration::ImportAppSettingsDB(); }, QString()},
            {"log copy", [] {
                 // Opens the log window, then its Save action opens the save dialog.
                 WViewLogs::showWindow();
                 WViewLogs::current()->BBSave_Action();
             }, QStringLiteral("ZELT.AppLog.txt")},
        };
        for (const auto &dialog : dialogs) {
            SCOPED_TRACE(dialog.what);
            DialogStart seen;
            zelt::test::answerNextModal([&seen](QWidget *modal) {
                auto *files = qobject_cast<QFileDialog *>(modal);
                ASSERT_NE(files, nullptr) << modal->metaObject()->className();
                seen.folder = files->directory().absolutePath();
                // The name field of Qt's own file dialog carries the object name fileNameEdit.
                seen.name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
                files->reject();
            });
            dialog.open();
            // Compared as std::string, so a failure prints both paths.
            EXPECT_EQ(seen.folder.toStdString(), start.toStdString());
            EXPECT_EQ(seen.name.toStdString(), dialog.name.toStdString());
        }
        // The log window is closed after each round, so the next round opens it anew.
        if (WViewLogs *logs = WViewLogs::current())
            logs->close();
    }
    qputenv("HOME", home);
    // qgetenv returns a null array for an unset variable; restoring that means unsetting, not
    // setting it empty.
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
}

// Files that are not a settings database of this system.
enum class Foreign
{
    OtherIdentity,
    OtherKey,
    NotADatabase,
    NoIdentityRow,
};

struct ForeignCase
{
    const char *name;
    Foreign kind;
};

// Test names and failure messages show the row by its name.
void PrintTo(const ForeignCase &row, std::ostream *out)
{
    *out << row.name;
}

class ForeignImport : public Configuration, public ::testing::WithParamInterface<ForeignCase>
{
};

TEST_P(ForeignImport, isRefusedWithTheAuthenticityNoticeAndChangesNothing)
{
    App::ConfigDetails().set(QStringLiteral("AdminEMailAddress"), QStringLiteral("owner@example.org"));
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
    const QByteArray liveBefore = fileBytes(MyIdentity::SettingsDatabasePath());

    const QString foreign = home.filePath(QStringLiteral("foreign.db"));
    const QMap<QString, QString> rows = {
        {QStringLiteral("ID"), QStringLiteral("Some other program")},
        {QStringLiteral("AdminEMailAddress"), QStringLiteral("intruder@example.org")}};
    switch (GetParam().kind) {
    case Foreign::OtherIdentity:
        // The program's key but another identity in the ID row.
        writeSettingsFile(foreign, zelt::platform::settingsKey(), rows);
        break;
    case Foreign::OtherKey: {
        QMap<QString, QString> authentic = rows;
        authentic.insert(QStringLiteral("ID"), MyIdentity::FullName());
        // The right identity, but encrypted with another key, so the program's key cannot open it.
        writeSettingsFile(foreign, QByteArrayLiteral("some other key"), authentic);
        break;
    }
    case Foreign::NotADatabase: {
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text, not a database at all.
        file.write("Label\tValue\nAdminEMailAddress\tintruder@example.org\n");
        break;
    }
    case Foreign::NoIdentityRow: {
        QMap<QString, QString> noId = rows;
        noId.remove(QStringLiteral("ID"));
        // The program's key and a settings table, but no ID row.
        writeSettingsFile(foreign, zelt::platform::settingsKey(), noId);
        break;
    }
    }
    const QByteArray foreignBefore = fileBytes(foreign);

    QString headline, message;
    zelt::test::answerNextModal([&](QWidget *modal) {
        headline = zelt::test::labelText(modal, QStringLiteral("LHeadline"));
        message = zelt::test::labelText(modal, QStringLiteral("LMessage"));
        zelt::test::clickButton(modal, QStringLiteral("BBAction"));
    });
    // Every kind is refused with the same notice and changes nothing, neither the live file nor
    // the chosen one nor memory.
    EXPECT_FALSE(MyConfiguration::ImportAppSettingsDBFrom(foreign));

    EXPECT_EQ(headline, QStringLiteral("Authenticity check failed !"));
    EXPECT_EQ(message,
              QStringLiteral(
                  "The \"app settings\" database file may be broken or invalid. Import has been cancelled."));
    EXPECT_EQ(fileBytes(MyIdentity::SettingsDatabasePath()), liveBefore);
    EXPECT_EQ(fileBytes(foreign), foreignBefore);
    EXPECT_EQ(App::ConfigDetails().text(QStringLiteral("AdminEMailAddress")),
              QStringLiteral("owner@example.org"));
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignImport,
                         ::testing::Values(ForeignCase{"OtherIdentity", Foreign::OtherIdentity},
                                           ForeignCase{"OtherKey", Foreign::OtherKey},
                                           ForeignCase{"NotADatabase", Foreign::NotADatabase},
                                           ForeignCase{"NoIdentityRow", Foreign::NoIdentityRow}),
                         [](const auto &info) { return std::string(info.param.name); });

// An unreadable settings database at start-up is kept, and the run goes on from the defaults.
struct UnreadableCase
{
    const char *name;
    bool otherKey; // else: damaged bytes
};

// Test names and failure messages show the row by its name.
void PrintTo(const UnreadableCase &row, std::ostream *out)
{
    *out << row.name;
}

// Uses AppTest directly, without the Configuration fixture's DatabaseCreate, so the unreadable
// file is in place before the first creation.
class UnreadableSettings : public zelt::test::AppTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadableSettings, isKeptUnderANewNameAndANewOneIsStarted)
{
    const QString path = MyIdentity::SettingsDatabasePath();
    // The system folder is made here because nothing has created it yet.
    QDir().mkpath(zelt::platform::systemFolder());
    if (GetParam().otherKey) {
        writeSettingsFile(path, QByteArrayLiteral("a key of another installation"),
                          {{QStringLiteral("ID"), MyIdentity::FullName()}});
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 bytes of one repeated value, which no database engine reads as a database.
        file.write(QByteArray(4096, '\x5a'));
    }
    const QByteArray original = fileBytes(path);

    // Creation still succeeds with an unreadable file in the way.
    EXPECT_TRUE(MyIdentity::DatabaseCreate());

    // The unreadable file is kept exactly once, under a name with the unreadable- suffix, and its
    // bytes are unchanged.
    const QStringList kept = QDir(zelt::platform::systemFolder())
                                 .entryList({QStringLiteral("AppSettings.db.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileBytes(QDir(zelt::platform::systemFolder()).filePath(kept.constFirst())), original);
    // The new database carries the identity again.
    EXPECT_EQ(storedRows().value(QStringLiteral("ID")), MyIdentity::FullName());
    bool logged = false;
    for (const QString &entry : logEntries())
        logged = logged ||
                 entry.startsWith(QStringLiteral("Error | MyIdentity.DatabaseCreate: DB engine error... "));
    EXPECT_TRUE(logged);
    // The key never reaches the log.
    EXPECT_FALSE(QString::fromUtf8(fileBytes(MyLog::logFilePath(0)))
                     .contains(QString::fromUtf8(zelt::platform::settingsKey())));
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettings,
                         ::testing::Values(UnreadableCase{"Damaged", false},
                                           UnreadableCase{"OtherKey", true}),
                         [](const auto &info) { return std::string(info.param.name); });

class ConfigurationSheet : public Configuration
{
};

TEST_F(ConfigurationSheet, listsEveryKeyWithItsValueInMemoryAndHidesThePasswords)
{
    App::ConfigDetails().set(QStringLiteral("SMTPPassword"), QStringLiteral("s3cret-smtp"));
    App::ConfigDetails().set(QStringLiteral("POPPassword"), QStringLiteral("s3cret-pop"));
    App::ConfigDetails().set(QStringLiteral("ConfirmationTokenSecret"), QStringLiteral("s3cret-token"));
    App::ConfigDetails().set(QStringLiteral("MailOrganization"), QStringLiteral("Bäckerei Müller"));
    // The sheet is built from memory, so values set here appear without a save.
    const QStringList lines = MyConfiguration::ConfigurationSheet().split(QLatin1Char('\n'));

    // The first line starts with the program's identity.
    EXPECT_TRUE(lines.constFirst().startsWith(MyIdentity::FullName()));
    // The two passwords and the token secret are masked.
    EXPECT_TRUE(lines.contains(QStringLiteral("SMTPPassword: ********")));
    EXPECT_TRUE(lines.contains(QStringLiteral("POPPassword: ********")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ConfirmationTokenSecret: ********")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MailOrganization: Bäckerei Müller")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RemoteManagementRunAtStartup: True")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RemoteManagementInterval: 108000")));
    // No part of any secret appears anywhere in the sheet.
    EXPECT_FALSE(MyConfiguration::ConfigurationSheet().contains(QStringLiteral("s3cret")));
    // Every key in memory has a line of its own, starting with the key and ": ".
    for (const QString &key : App::ConfigDetails().keys()) {
        bool listed = false;
        for (const QString &line : lines)
            listed = listed || line.startsWith(key + QStringLiteral(": "));
        EXPECT_TRUE(listed) << key.toStdString();
    }
}

TEST_F(ConfigurationSheet, isSavedAsUtf8Text)
{
    App::ConfigDetails().set(QStringLiteral("MailOrganization"), QStringLiteral("Bäckerei Müller"));
    const QString target = home.filePath(QStringLiteral("sheet.txt"));
    chooseInNextFileDialog(target);
    ASSERT_TRUE(MyConfiguration::SaveConfigurationSheet());
    const QString written = QString::fromUtf8(fileBytes(target));
    // Non-ASCII letters survive as UTF-8, on a line of their own.
    EXPECT_TRUE(written.contains(QStringLiteral("\nMailOrganization: Bäckerei Müller\n")));
    // Apart from the time in the header line, the file is the sheet.
    EXPECT_EQ(written.section(QLatin1Char('\n'), 1),
              MyConfiguration::ConfigurationSheet().section(QLatin1Char('\n'), 1));
}

TEST_F(ConfigurationSheet, printsToAPdfFile)
{
    const QString pdf = home.filePath(QStringLiteral("sheet.pdf"));
    // A PDF printer writes straight to a file, with no dialog.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    MyConfiguration::PrintConfigurationSheetOn(printer);
    EXPECT_TRUE(fileBytes(pdf).startsWith("%PDF"));
}

TEST_F(ConfigurationSheet, printingThroughThePrinterDialogPrintsUnlessCancelled)
{
    // A cancelled printer dialog prints nothing and returns false.
    zelt::test::answerNextModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_FALSE(MyConfiguration::PrintConfigurationSheet());

    const QString pdf = home.filePath(QStringLiteral("dialog.pdf"));
    zelt::test::answerNextModal([pdf](QWidget *modal) {
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        // The dialog's own file field decides where a print to file goes.
        auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        ASSERT_NE(fileName, nullptr);
        // The dialog's file field decides where the output goes, so setting it sends the print to
        // the PDF.
        fileName->setText(pdf);
        static_cast<QDialog *>(dialog)->accept();
    });
    EXPECT_TRUE(MyConfiguration::PrintConfigurationSheet());
    EXPECT_TRUE(fileBytes(pdf).startsWith("%PDF"));
}

} // namespace
