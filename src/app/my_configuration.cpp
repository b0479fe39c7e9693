#include "app/my_configuration.h"

#include "app/app.h"
#include "app/file_dialogs.h"
#include "app/generic_dialogues.h"
#include "app/my_identity.h"
#include "app/print_dialogs.h"
#include "mail/confirmation_token.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/mail/server_port.h"
#include "platform/paths.h"
#include "storage/date_time.h"
#include "texts/say1.h"
#include "texts/say_configuration.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>
#include <iterator>
#include <optional>

namespace MyConfiguration {
namespace {

const QString kError = QStringLiteral("Error");

QString desktopFile(const QString &name)
{
    return QDir(zelt::platform::desktopFolder()).filePath(name);
}

// Runs a file dialog as a sheet of parent (application-modal without one); the chosen file or "".
QString chooseFile(QWidget *parent, zelt::app::FileChoice choice, const QString &title,
                   const QString &suggested)
{
    const std::unique_ptr<QFileDialog> dialog = zelt::app::newFileDialog(parent, choice, title);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setDirectory(QFileInfo(suggested).absolutePath());
    if (choice == zelt::app::FileChoice::SaveFile)
        dialog->selectFile(QFileInfo(suggested).fileName());
    return zelt::app::chosenPath(*dialog);
}

// The values that belong to this installation alone: the mail passwords, and the confirmation secret
// (whoever holds it can write confirmation subjects for any address). An exported settings file carries
// none of them, an imported one brings none in, and the configuration sheet hides them.
const QStringList &installationOwnKeys()
{
    static const QStringList keys = {QStringLiteral("POPPassword"), QStringLiteral("SMTPPassword"),
                                     QLatin1StringView(zelt::mail::kConfirmationTokenSecretKey)};
    return keys;
}

// A mail account's password belongs to the account that its server, port and user name name together.
struct MailAccount
{
    const char *password;
    const char *names[3];
    const char *port; // among the names
};
const MailAccount kMailAccounts[] = {
    {"SMTPPassword", {"SMTPServerAddress", "SMTPPort", "SMTPUserName"}, "SMTPPort"},
    {"POPPassword", {"POPServerAddress", "POPPort", "POPUserName"}, "POPPort"},
};

// Whether the password of key stays with the imported rows: only while they leave its account as it is
// (a key without a row keeps its value), since otherwise it would be sent to a server the file named.
bool ownValueStays(const QString &key, const MyIdentity::SettingsRows &rows)
{
    for (const MailAccount &account : kMailAccounts) {
        if (key != QLatin1StringView(account.password))
            continue;
        return std::all_of(std::begin(account.names), std::end(account.names), [&rows](const char *name) {
            const QString current = App::ConfigDetails().text(QLatin1StringView(name));
            return rows.value(QLatin1StringView(name), current) == current;
        });
    }
    return true;
}

// The rows an import takes over from a foreign settings file: the file must hold the row "ID" with the
// full name and otherwise only known settings, each in a form and range the settings window can store.
// The installation's own values replace whatever the file says of them; a password only stays while
// its account does, and is empty otherwise. Nothing when the file does not pass; refusedPort then names
// the port setting that failed the port rule, if that was why.
std::optional<MyIdentity::SettingsRows> importedRows(const MyIdentity::SettingsRows &foreign,
                                                     QString *refusedPort)
{
    const QString idLabel = QStringLiteral("ID");
    if (foreign.value(idLabel) != MyIdentity::FullName())
        return std::nullopt;
    const QStringList known = App::KnownConfigurationKeys();
    MyIdentity::SettingsRows rows;
    for (auto it = foreign.cbegin(); it != foreign.cend(); ++it) {
        if (it.key() == idLabel)
            continue;
        if (!known.contains(it.key()) || !MyIdentity::StorableValue(it.key(), it.value())) {
            if (zelt::platform::mail::serverPort(it.value()) == 0 &&
                std::any_of(std::begin(kMailAccounts), std::end(kMailAccounts),
                            [&it](const MailAccount &account) {
                                return it.key() == QLatin1StringView(account.port);
                            }))
                *refusedPort = it.key();
            return std::nullopt;
        }
        if (!installationOwnKeys().contains(it.key()))
            rows.insert(it.key(), it.value());
    }
    for (const QString &key : installationOwnKeys()) {
        const QString own = App::ConfigDetails().text(key);
        if (!ownValueStays(key, rows))
            rows.insert(key, QString());
        else if (!own.isEmpty())
            rows.insert(key, own);
    }
    rows.insert(idLabel, MyIdentity::FullName());
    return rows;
}

} // namespace

bool ExportAppSettingsDB(QWidget *parent)
{
    const QString target =
        chooseFile(parent, zelt::app::FileChoice::SaveFile, SayConfiguration::BBTasksMenu5(),
                   desktopFile(QStringLiteral("ZELT.AppSettings.db")));
    if (target.isEmpty() || zelt::app::refuseLiveFile(parent, target))
        return false;
    std::optional<MyIdentity::SettingsRows> rows =
        MyIdentity::ReadSettingsFile(MyIdentity::SettingsDatabasePath());
    QString error = QStringLiteral("The settings database cannot be read.");
    if (rows) {
        for (const QString &key : installationOwnKeys())
            rows->remove(key);
        // The dialog has asked before replacing an existing file.
        if (MyIdentity::WriteSettingsFile(target, *rows, &error))
            return true;
    }
    MyLog::AddEntry(kError, QStringLiteral("MyConfiguration.ExportAppSettingsDB: ") + error, true);
    return false;
}

bool ImportAppSettingsDB(QWidget *parent)
{
    const QString chosen =
        chooseFile(parent, zelt::app::FileChoice::OpenFile, SayConfiguration::BBTasksMenu6(),
                   desktopFile(QStringLiteral("ZELT.AppSettings.db")));
    return !chosen.isEmpty() && ImportAppSettingsDBFrom(chosen, parent);
}

bool ImportAppSettingsDBFrom(const QString &path, QWidget *parent)
{
    if (zelt::app::refuseLiveFile(parent, path) || !QFileInfo(path).isFile())
        return false;
    // The chosen file is only read; the live file is one this program writes anew from the rows taken
    // over, so nothing of the chosen file but those values comes along.
    const std::optional<MyIdentity::SettingsRows> foreign =
        MyIdentity::ReadSettingsFile(path, MyIdentity::SettingsFileReading::Chosen);
    QString port;
    const std::optional<MyIdentity::SettingsRows> rows =
        foreign ? importedRows(*foreign, &port) : std::nullopt;
    if (!rows) {
        // A port outside the port rule is named, so the owner knows what to put right in the file.
        if (!port.isEmpty())
            WGenericOneButtonDialogue::ShowMe(
                parent, SayConfiguration::ImportPortErrorHeadline(),
                SayConfiguration::ImportPortErrorMessage().arg(port, foreign->value(port)), Say1::Okay());
        else
            WGenericOneButtonDialogue::ShowMe(parent, SayConfiguration::ImportConfigErrorHeadline(),
                                              SayConfiguration::ImportConfigErrorMessage(), Say1::Okay());
        return false;
    }
    QString error;
    if (!MyIdentity::WriteSettingsFile(MyIdentity::SettingsDatabasePath(), *rows, &error)) {
        MyLog::AddEntry(kError, QStringLiteral("MyConfiguration.ImportAppSettingsDB: ") + error, true);
        return false;
    }
    MyIdentity::ConfigLoad();
    return true;
}

QString ConfigurationSheet()
{
    const QStringList &masked = installationOwnKeys();
    QString sheet =
        MyIdentity::FullName() + QStringLiteral(" | ") + zelt::storage::sqlDateTimeNow() + QLatin1Char('\n');
    const QVariantMap values = App::ConfigDetails().snapshot();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString value =
            masked.contains(it.key()) ? QStringLiteral("********") : MyIdentity::ValueText(it.value());
        sheet += it.key() + QStringLiteral(": ") + value + QLatin1Char('\n');
    }
    return sheet;
}

void PrintConfigurationSheetOn(QPrinter &printer)
{
    QTextDocument document;
    QFont courier(QStringLiteral("Courier"), 10);
    courier.setStyleHint(QFont::TypeWriter);
    document.setDefaultFont(courier);
    document.setPlainText(ConfigurationSheet());
    document.print(&printer);
}

bool PrintConfigurationSheet(QWidget *parent)
{
    QPrinter printer;
    if (!zelt::app::choosePrinter(printer, parent))
        return false;
    PrintConfigurationSheetOn(printer);
    return true;
}

bool SaveConfigurationSheet(QWidget *parent)
{
    const QString target =
        chooseFile(parent, zelt::app::FileChoice::SaveFile, SayConfiguration::BBTasksMenu4(),
                   desktopFile(QStringLiteral("ZELT.Configuration.txt")));
    if (target.isEmpty() || zelt::app::refuseLiveFile(parent, target))
        return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(ConfigurationSheet().toUtf8()) < 0 || !file.commit()) {
        MyLog::AddEntry(
            kError, QStringLiteral("MyConfiguration.SaveConfigurationSheet: ") + file.errorString(), true);
        return false;
    }
    return true;
}

} // namespace MyConfiguration
