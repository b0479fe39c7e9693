/*
 * Shows when the newest user-profile backup was made, labels and enables one restore button for
 * each backup generation from 1 to 3, and runs a restore. A restore first passes three checks: the
 * generation's backup must be complete, no engine may be busy and the user must confirm. It then
 * runs a prepare pass and a file-restore pass, each under a progress dialogue, while the window is
 * disabled and m_restoring is set. The window's database connections are closed between the two
 * passes. They are opened again only when nothing changed; any other outcome makes the app quit.
 */
#include "ui/settings/wmanage_configuration.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "app/work_progress.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "storage/backup.h"
#include "storage/databases.h"
#include "storage/restore.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/settings/wmanage_configuration_shared.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>

// The settings window's backups: the date of the newest backup, the restore buttons of the three
// generations and the restore itself.

using namespace zelt::ui::settings_window;

// ---- Backups

void WManageConfiguration::showLastBackupDate()
{
    // The label is looked up by name, and nothing happens when the window has no such control.
    if (auto *info = control<QLabel>(QStringLiteral("LBackupInfo"))) {
        // Generation 1 of the user-profiles file stands for the newest backup, and only that
        // file's modification time is shown.
        const QFileInfo newest(zelt::storage::backupFilePath(zelt::storage::DatabaseFile::UserProfiles, 1));
        const QLocale locale;
        // With no such file the caption ends in a dash; otherwise the date and the time are both
        // written in the locale's long format.
        info->setText(newest.isFile() ? SayLastBackupDate() + QLatin1Char(' ') +
                                            locale.toString(newest.lastModified().date(), QLocale::LongFormat) +
                                            QLatin1Char(' ') +
                                            locale.toString(newest.lastModified().time(), QLocale::LongFormat)
                                      : SayLastBackupDate() + QStringLiteral(" -"));
    }
}

// Each generation's button is named BBRestoreBackup plus its number, e.g. BBRestoreBackup2 for
// generation 2, and a missing button is skipped. A button is enabled and captioned with its
// backup's date only when that generation's user-profiles file exists. The result is always true.
bool WManageConfiguration::SetBackupControls()
{
    for (int generation = 1; generation <= 3; ++generation) {
        auto *button = control<QAbstractButton>(QStringLiteral("BBRestoreBackup") + QString::number(generation));
        if (!button)
            continue;
        const QFileInfo backup(zelt::storage::backupFilePath(zelt::storage::DatabaseFile::UserProfiles, generation));
        if (backup.isFile()) {
            button->setText(zelt::texts::backupGenerationCaption(backup.lastModified().date()));
            button->setEnabled(true);
        } else {
            button->setText(SayNoBackupFound());
            button->setEnabled(false);
        }
    }
    return true;
}

// The clicked button stays disabled for the whole restore so it cannot be pressed twice. It is
// enabled again only when RestoreBackup reports that nothing was restored, because on success the
// app is quitting. The generation's button must exist.
void WManageConfiguration::restoreButton(int generation)
{
    QWidget *button = control(QStringLiteral("BBRestoreBackup") + QString::number(generation));
    button->setEnabled(false);
    if (!RestoreBackup(generation))
        button->setEnabled(true);
}

// The three button handlers differ only in the generation they pass.
void WManageConfiguration::BBRestoreBackup1_Action()
{
    restoreButton(1);
}

void WManageConfiguration::BBRestoreBackup2_Action()
{
    restoreButton(2);
}

void WManageConfiguration::BBRestoreBackup3_Action()
{
    restoreButton(3);
}

// Returns false, with the app running on, when nothing was restored. Returns true once files have
// been restored or partly restored, after the app has been asked to quit.
bool WManageConfiguration::RestoreBackup(int generation)
{
    // Refused before anything is touched when missingBackupFile reports a gap in this generation.
    if (zelt::storage::missingBackupFile(generation)) {
        oneButton(this, SayProject::WindowNotificationBackupIncompleteHeadline(),
                  SayProject::WindowNotificationBackupIncompleteMessage(), Say1::Cancel());
        return false;
    }
    // Engine work, including a poller, must not run while the databases are replaced, so the
    // restore is refused rather than waiting for it.
    if (zelt::engines::EngineRegistry::instance().isBusy(zelt::engines::BusyTest::WithPoller)) {
        oneButton(this, SayProject::WindowNotificationBackupRunningThreadsHeadline(),
                  SayProject::WindowNotificationBackupRunningThreadsMessage(), Say1::Cancel());
        return false;
    }
    // Answer "2" is the second button passed, Cancel.
    if (WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowConfirmRestoreBackupHeadline(),
                                          SayProject::WindowConfirmRestoreBackupMessage(), Say1::Proceed(),
                                          Say1::Cancel()) == QLatin1String("2"))
        return false;
    // The statistics hook, when one is installed, is stopped before the files are touched.
    if (stopStatisticsHook())
        stopStatisticsHook()();

    // Copying and checking takes a while: off the GUI thread, with the window kept open but shut to input.
    m_restoring = true;
    setEnabled(false);
    QString error;
    // prepareRestore copies and checks the files; on failure it leaves a reason in error, which
    // the refusal below logs and shows.
    const bool prepared =
        App::RunWithProgress(this, SayProject::WindowProgressRestore(), [&](const auto &progress) {
            return zelt::storage::prepareRestore(generation, progress, &error);
        });
    // The outcome stays NothingChanged when preparing failed, so the refusal branch covers that
    // case as well.
    zelt::storage::RestoreOutcome outcome = zelt::storage::RestoreOutcome::NothingChanged;
    if (prepared) {
        // The restore writes through connections of its own; the window's are closed so that nothing of
        // this run writes to the files in between, and none is opened again before the quit.
        Databases::Disconnect();
        // The lambda's bool tells the progress run whether it succeeded, while outcome is captured
        // by reference so its three-way value survives the run.
        App::RunWithProgress(this, SayProject::WindowProgressRestore(), [&](const auto &progress) {
            outcome = zelt::storage::restorePreparedFiles(generation, progress, &error);
            return outcome == zelt::storage::RestoreOutcome::Restored;
        });
    }
    // Input is given back in every outcome before any of the notices below.
    setEnabled(true);
    m_restoring = false;
    // When nothing on disk changed, the connections closed for the second pass are opened again
    // and the app keeps running.
    if (!prepared || outcome == zelt::storage::RestoreOutcome::NothingChanged) {
        if (prepared)
            Databases::Connect();
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WManageConfiguration.RestoreBackup: ") + error +
                            QStringLiteral("; nothing has been changed."),
                        false);
        // The error text is put into the message's placeholder through sentenceStart.
        oneButton(
            this, SayProject::WindowNotificationRestoreRefusedHeadline(),
            SayProject::WindowNotificationRestoreRefusedMessage().arg(zelt::texts::sentenceStart(error)),
            Say1::Cancel());
        return false;
    }
    // Unfinished means files were partly changed: the app quits without reconnecting, and the log
    // and notice say the next start completes the restore.
    if (outcome == zelt::storage::RestoreOutcome::Unfinished) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WManageConfiguration.RestoreBackup: ") + error +
                            QStringLiteral("; the next start completes the restore."),
                        false);
        oneButton(
            this, SayProject::WindowNotificationRestoreUnfinishedHeadline(),
            SayProject::WindowNotificationRestoreUnfinishedMessage().arg(zelt::texts::sentenceStart(error)),
            Say1::QuitAppNow());
        // ForcedQuit is set in App::DataExchange before App::Quit(0), the same as in the success
        // branch.
        App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
        App::Quit(0);
        return true;
    }
    // After a full restore the success is logged and the user is sent to quit so the restored
    // databases are used.
    MyLog::AddEntry(QStringLiteral("Info"), QStringLiteral("Internal databases successfully restored from backup."),
                    false);
    oneButton(this, SayProject::WindowNotificationRestartSoftwareAfterBackupHeadline(),
              SayProject::WindowNotificationRestartSoftwareAfterBackupMessage(), Say1::QuitAppNow());
    App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
    App::Quit(0);
    return true;
}
