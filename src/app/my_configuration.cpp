#include "app/my_configuration.h"

#include "app/generic_dialogues.h"
#include "app/my_identity.h"
#include "mail/confirmation_token.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secret_keys.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_configuration.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

namespace MyConfiguration {
namespace {

const QString kError = QStringLiteral("Error");

QString desktopFile(const QString &name)
{
    return QDir(zelt::platform::desktopFolder()).filePath(name);
}

// Runs a file dialog as a sheet of parent (application-modal without one); the chosen file or "".
QString chooseFile(QWidget *parent, QFileDialog::AcceptMode mode, const QString &title,
                   const QString &suggested)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    if (mode == QFileDialog::AcceptSave)
        dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Whether the file at path is a settings database of this system: it opens with the settings key and
// its row "ID" holds the full name.
bool isAuthentic(const QString &path)
{
    zelt::sql::Connection connection;
    if (!connection.open(path, zelt::platform::settingsKey(), zelt::sql::OpenMode::MustExist))
        return false;
    zelt::sql::RecordSet row = connection.select(
        QStringLiteral("SELECT Value FROM Configuration WHERE Label = ? LIMIT 1"), {QStringLiteral("ID")});
    return !connection.hasError() && !row.eof() &&
           row.field(QStringLiteral("Value")) == MyIdentity::FullName();
}

void removeWithJournals(const QString &path)
{
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// Puts replacement in the place of target. The old file is moved aside first and comes back when the
// replacement cannot take its place, so the settings database is never lost on the way.
bool replaceFile(const QString &replacement, const QString &target)
{
    const QString previous = target + QStringLiteral(".previous");
    removeWithJournals(previous);
    const bool hadTarget = QFileInfo::exists(target);
    if (hadTarget && !QFile::rename(target, previous))
        return false;
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(target + suffix);
    if (!QFile::rename(replacement, target)) {
        if (hadTarget)
            QFile::rename(previous, target);
        return false;
    }
    removeWithJournals(previous);
    return true;
}

// The confirmation secret belongs to this installation alone: whoever holds it can write confirmation
// subjects for any address. A settings file leaving the installation goes without it, and one coming in
// carries this installation's secret in place of its own. Rewrites the secret's row of the settings
// file at path (none when secret is empty).
bool keepSecretOfThisInstallation(const QString &path, const QString &secret)
{
    const QString label = QLatin1StringView(zelt::mail::kConfirmationTokenSecretKey);
    zelt::sql::Connection connection;
    if (!connection.open(path, zelt::platform::settingsKey(), zelt::sql::OpenMode::MustExist) ||
        !connection.executeOutsideTransaction(QStringLiteral("PRAGMA journal_mode=DELETE")))
        return false;
    connection.execute(QStringLiteral("DELETE FROM Configuration WHERE Label = ?"), {label});
    if (!secret.isEmpty())
        connection.insertRecord(QStringLiteral("Configuration"),
                                {{QStringLiteral("Label"), label}, {QStringLiteral("Value"), secret}});
    const bool written = !connection.hasError() && connection.commit();
    connection.close();
    return written;
}

} // namespace

bool ExportAppSettingsDB(QWidget *parent)
{
    const QString target = chooseFile(parent, QFileDialog::AcceptSave, SayConfiguration::BBTasksMenu5(),
                                      desktopFile(QStringLiteral("ZELT.AppSettings.db")));
    if (target.isEmpty())
        return false;
    const QString source = MyIdentity::SettingsDatabasePath();
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return true;
    // The dialog has asked before replacing an existing file.
    QFile::remove(target);
    QFile file(source);
    if (!file.copy(target)) {
        MyLog::AddEntry(kError, QStringLiteral("MyConfiguration.ExportAppSettingsDB: ") + file.errorString(),
                        true);
        return false;
    }
    if (!keepSecretOfThisInstallation(target, QString())) {
        removeWithJournals(target);
        MyLog::AddEntry(kError,
                        QStringLiteral("MyConfiguration.ExportAppSettingsDB: The exported file cannot be "
                                       "written: ") +
                            target,
                        true);
        return false;
    }
    return true;
}

bool ImportAppSettingsDB(QWidget *parent)
{
    const QString chosen = chooseFile(parent, QFileDialog::AcceptOpen, SayConfiguration::BBTasksMenu6(),
                                      desktopFile(QStringLiteral("ZELT.AppSettings.db")));
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return false;
    return ImportAppSettingsDBFrom(chosen, parent);
}

bool ImportAppSettingsDBFrom(const QString &path, QWidget *parent)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QString live = MyIdentity::SettingsDatabasePath();
    // The check runs on a copy, so the chosen file is never changed, and the live file is replaced only
    // by a file that passed.
    const QString candidate = live + QStringLiteral(".import");
    removeWithJournals(candidate);
    const bool sameFile = QFileInfo(path).canonicalFilePath() == QFileInfo(live).canonicalFilePath();
    if (!sameFile && !QFile::copy(path, candidate)) {
        MyLog::AddEntry(
            kError, QStringLiteral("MyConfiguration.ImportAppSettingsDB: The file cannot be read: ") + path,
            true);
        return false;
    }
    if (!isAuthentic(sameFile ? live : candidate)) {
        removeWithJournals(candidate);
        WGenericOneButtonDialogue::ShowMe(parent, SayConfiguration::ImportConfigErrorHeadline(),
                                          SayConfiguration::ImportConfigErrorMessage(), Say1::Okay());
        return false;
    }
    if (!sameFile &&
        !keepSecretOfThisInstallation(
            candidate, App::ConfigDetails().text(QLatin1StringView(zelt::mail::kConfirmationTokenSecretKey)))) {
        MyLog::AddEntry(kError,
                        QStringLiteral("MyConfiguration.ImportAppSettingsDB: The file cannot be taken over: ") +
                            path,
                        true);
        removeWithJournals(candidate);
        return false;
    }
    if (!sameFile && !replaceFile(candidate, live)) {
        MyLog::AddEntry(
            kError,
            QStringLiteral("MyConfiguration.ImportAppSettingsDB: The settings database cannot be replaced."),
            true);
        removeWithJournals(candidate);
        return false;
    }
    MyIdentity::ConfigLoad();
    return true;
}

QString ConfigurationSheet()
{
    static const QStringList masked = {QStringLiteral("POPPassword"), QStringLiteral("SMTPPassword"),
                                       QLatin1StringView(zelt::mail::kConfirmationTokenSecretKey)};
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
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    PrintConfigurationSheetOn(printer);
    return true;
}

bool SaveConfigurationSheet(QWidget *parent)
{
    const QString target = chooseFile(parent, QFileDialog::AcceptSave, SayConfiguration::BBTasksMenu4(),
                                      desktopFile(QStringLiteral("ZELT.Configuration.txt")));
    if (target.isEmpty())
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
