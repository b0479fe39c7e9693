#pragma once

#include "platform/shared_dictionary.h"
#include "ui/settings/wmanage_configuration_texts.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QAbstractButton;
class QThread;

namespace zelt::ui {
struct BuiltControls;
namespace settings_window {
struct Job;
} // namespace settings_window
} // namespace zelt::ui

// The settings window: every key of the configuration on four pages, each edit written into
// App::ConfigDetails() at once, status signs beside the settings, Save, Close and the tasks menu, the
// mail-server checks, the clean-up of the system mailbox and of the reply queue, the declined-domains
// list and the restore of a backup generation. One instance at a time (WManageConfiguration::open()).
class WManageConfiguration : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window and loads every control from the configuration; nothing is written.
    explicit WManageConfiguration(QWidget *parent = nullptr);
    // Stops the window's jobs first (see stopJobs()).
    ~WManageConfiguration() override;

    // The open window, or nullptr.
    static WManageConfiguration *current();
    // Shows the open window, or builds and shows a new one; returns it.
    static WManageConfiguration *open();

    ZELT_WMANAGECONFIGURATION_TEXTS(ZELT_WMANAGECONFIGURATION_TEXT_MEMBER)

    // A control by its name; nullptr for an unknown name.
    QWidget *control(const QString &name) const;
    template <typename T> T *control(const QString &name) const { return qobject_cast<T *>(control(name)); }
    QStringList controlNames() const;
    QStringList buildProblems() const { return m_problems; }

    // Configuration key -> true while the sign of that key finds it missing or invalid.
    QHash<QString, bool> MissingElements;
    bool FlagCloseWindowImmediately = false;
    bool FlagSaveButtonStatus = false;
    // The hand-over dictionaries of the two mail jobs; a new one for every start.
    std::shared_ptr<zelt::platform::SharedDictionary> ThreadCheckConnectionCommunication;
    std::shared_ptr<zelt::platform::SharedDictionary> ThreadCleanMailAccountCommunication;
    // The pollers of the two jobs (100 ms, off while no job runs).
    QTimer TimerThreadCheckConnection;
    QTimer TimerThreadCleanMailAccount;

    // Whether a sign shows its value acceptable (mint); false for an unknown sign.
    bool signAcceptable(const QString &sign) const;
    // Whether a job's worker thread still runs.
    bool checkRunning() const;
    bool cleanupRunning() const;
    // Stops both jobs: stop flags set, each worker waited for (it cuts its connection without QUIT).
    void stopJobs();

    // The window's events (called by the window itself).
    void Event_Open();
    void Event_Activate();
    // True keeps the window open.
    bool Event_CancelClose();

    // Window frame.
    Q_INVOKABLE void BBSave_Action();
    Q_INVOKABLE void BBClose_Action();
    Q_INVOKABLE void BBTasks_Open();
    Q_INVOKABLE void BBTasks_Action();
    // Editors whose change does more than the editor pattern.
    Q_INVOKABLE void PMPOPConnectionMethod_Change();
    Q_INVOKABLE void PMSMTPConnectionMethod_Change();
    Q_INVOKABLE void PMRemoteManagementInterval_Change();
    Q_INVOKABLE void CBRemoteManagementStatus_Action();
    Q_INVOKABLE void CBRemoteManagementRunAtIntervals_Action();
    Q_INVOKABLE void CBSendCopiesOfCommandMailReplies_Action();
    Q_INVOKABLE void CBSchedulerStatus_Action();
    Q_INVOKABLE void BBNewsletter_Action();
    // Mail tools.
    Q_INVOKABLE void BBCheckConnectionPOP_Action();
    Q_INVOKABLE void BBCheckConnectionSMTP_Action();
    Q_INVOKABLE void BBCheckConnectionPOPCancel_Action();
    Q_INVOKABLE void BBCheckConnectionSMTPCancel_Action();
    void TimerThreadCheckConnection_Action();
    Q_INVOKABLE void BBCleanMailAccount_Action();
    Q_INVOKABLE void BBCleanMailAccountCancel_Action();
    void TimerThreadCleanMailAccount_Action();
    Q_INVOKABLE void BBCleanCommandMailDatabase_Action();
    // Declined domains.
    Q_INVOKABLE void LBDeclinedMailDomains_Change();
    Q_INVOKABLE void BBDeclinedMailDomainsAdd_Action();
    Q_INVOKABLE void BBDeclinedMailDomainsDelete_Action();
    // Backups.
    Q_INVOKABLE void BBRestoreBackup1_Action();
    Q_INVOKABLE void BBRestoreBackup2_Action();
    Q_INVOKABLE void BBRestoreBackup3_Action();
    bool SetBackupControls();
    // Restores generation n (1-3) after its checks and the confirmation, then quits the application;
    // false when nothing was restored.
    bool RestoreBackup(int generation);

    // The hooks the window calls beside itself; tests replace them. Opening the newsletter page in the
    // browser; stopping the start page's statistics worker and waiting for it before a restore.
    static std::function<void(const QString &url)> &openUrlHook();
    static std::function<void()> &stopStatisticsHook();

    // An editing control with its key; a job of the window (worker thread and stop flag).
    struct Editor;
    using Job = zelt::ui::settings_window::Job;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:

    void loadEditors();
    void loadDeclinedDomains();
    void showLastBackupDate();
    void bindEditors();
    // Remote management on or off: the controls it switches, each also by its own switch.
    void enableRemoteManagementControls(bool on);
    void editorChanged(const Editor &editor);
    // An editor with a handler of its own: Save on, the handler's effects (given the box's new state),
    // then its key written and the signs evaluated.
    void checkBoxChanged(const char *box, const std::function<void(bool on)> &effects);
    // Unticks the scheduler; its own handler runs when it was ticked.
    void switchSchedulerOff();
    // A connection method chosen: its port into the port field, both keys written.
    void methodChanged(const char *popup, const char *portField, const QString &plainPort,
                       const QString &securePort);
    void writeEditor(const Editor &editor);
    void resetCaptions(int which);
    void switchSaveOn();
    void evaluateSigns();
    // Records a sign's verdict for its keys and redraws it; a refused sign shows refusal as its status text
    // (its tool tip), an accepted one none.
    void setSign(const QString &sign, bool acceptable, const QStringList &keys,
                 const QString &refusal = QString());
    void setRemoteManagementButton(bool enabled);
    void reopen();
    void writeDeclinedDomains();
    void restoreButton(int generation);
    bool mailFieldsComplete(const char *const *fields, int count);
    bool refuseMailTool();
    void startCheck(const QString &serverType);
    void endCheck(QAbstractButton *button, const QString &caption);
    void endCleanup(const QString &caption);

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    QStringList m_problems;
    QHash<QString, bool> m_signs;
    std::unique_ptr<Job> m_check;
    std::unique_ptr<Job> m_cleanup;
    bool m_opened = false;
    bool m_restoring = false;
};

namespace zelt::ui {

// Registers the settings window under "WManageConfiguration" (App::ShowWindow opens it).
void RegisterSettingsWindow();

} // namespace zelt::ui
