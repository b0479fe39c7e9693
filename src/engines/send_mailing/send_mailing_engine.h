#pragma once

#include "engines/send_mailing/send_mailing_run.h"
#include "engines/send_mailing/send_worker.h"
#include "platform/program_threads.h"
#include "platform/shared_dictionary.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace zelt::sql {
class Connection;
}

// The mailing-delivery engine: the starters of its three kinds of run, its worker thread
// (WMain.ThreadSendMailing), its hand-over dictionary (WMain.ThreadSendMailingCommunication) and the cancel
// request. The poller that shows and finishes a run is SendMailingPoller (send_poller.h). Everything here
// but the worker runs on the GUI thread; no widget is touched.
namespace zelt::engines::send_mailing {

// A new mailing composed on the mailing page.
struct NewMailing
{
    QString subject;
    QString messageBodyText;
    QString messageBodyHTML;
    QString targetList;
    QString language;
    // The attachment volume kept in the archive row (Archive.Attachments); "None" when there is none.
    QByteArray attachmentsVolume = QByteArrayLiteral("None");
};

// A send preview: one message, in preview form, to the configured AdminEMailAddress.
struct PreviewMailing
{
    QString subject;
    QString messageBodyText;
    // Absent for the previews of system mails, which have no HTML body.
    std::optional<QString> messageBodyHTML;
};

class SendMailingEngine
{
public:
    // Registers the engine's stop request with the EngineRegistry (the quit sequence uses it).
    explicit SendMailingEngine(SendWorkerOptions options = {});
    // Stops a run still under way and waits for its worker.
    ~SendMailingEngine();
    SendMailingEngine(const SendMailingEngine &) = delete;
    SendMailingEngine &operator=(const SendMailingEngine &) = delete;

    // ---- Starters. Each runs on the GUI thread after the caller's own checks (configuration, network,
    // busy test) and after it has made the progress window (ShowMe("SendMailing") and its title) and
    // enabled the poller's timer. Each replaces the hand-over dictionary with a new one holding "Status"
    // 100, "StartTime", the four counters at 0 and the run's keys, empties the staging folder
    // Workspace/ActiveMailing/Attachments and copies the files of attachmentsFolder into it (adding their
    // sizes to "RedidazAize"), makes its database write and starts the worker thread. When the database
    // write fails it logs and shows the error, rolls back, writes status 93 (the poller then ends the
    // run and its window can be closed) and returns false without starting the worker. They refuse (false,
    // nothing changed) while the worker of an earlier run still runs.

    // "Send mailing now !" (source "WMain.TabMailing"): inserts the mailing's archive row ("ACTIVE", no
    // recipients yet) with a new identifier; *identifier receives it.
    bool StartNewMailing(const NewMailing &mailing, const QString &attachmentsFolder,
                         QString *identifier = nullptr);
    // "Resume / try failed deliveries again" (source "WMain.TabArchive"): reads the mailing from its archive
    // row and sets the row "ACTIVE". A row that does not exist counts as a failed write. The worker sends
    // to the row's pending and failed recipients, or chooses them as for a new mailing when the row still
    // waits for its recipients (awaitsRecipients in recipients.h).
    bool ResumeMailing(const QString &identifier, const QString &attachmentsFolder);
    // A send preview (source "Preview"); no database write. An empty attachmentsFolder only empties the
    // staging folder (previews of system mails carry no attachments).
    bool StartPreview(const PreviewMailing &preview, const QString &attachmentsFolder);
    // A start the caller could not prepare after it made the progress window (the attachments could not
    // be packed): logs and shows "routine: error", and ends a run of source without a worker (status 93),
    // so the poller shows the failure and the window can be closed. Nothing is written. Refused (false)
    // while the worker of an earlier run still runs.
    bool FailStart(const QString &source, const QString &routine, const QString &error);

    // WMain.ThreadSendMailingCommunication: the current run's dictionary; null before the first run.
    std::shared_ptr<platform::SharedDictionary> ThreadSendMailingCommunication() const;
    // The current run; null before the first run.
    std::shared_ptr<SendMailingRun> currentRun() const;

    // The progress window's cancel button and the quit sequence: writes "UserCancellationRequest" and
    // stops the SMTP connection (the queued messages are dropped, the message under way is cut off unless
    // its data went out whole: then the server's answer to it is still awaited and recorded).
    void Cancel();

    // Whether the current run's worker thread still runs (WMain.ThreadSendMailing is running).
    bool isWorkerRunning() const;
    // Waits up to timeoutMs for the worker thread to end; true when it has ended.
    bool waitForWorker(int timeoutMs);

    // The dictionary of the latest remote-management run, read by the command tag "<.FoundErrors>".
    void setRemoteManagementCommunication(std::shared_ptr<const platform::SharedDictionary> communication);

    // Workspace/ActiveMailing/Attachments.
    static QString stagingFolder();

private:
    std::shared_ptr<SendMailingRun> beginRun(QVariantMap keys, const QString &attachmentsFolder);
    bool failStart(const QString &routine, sql::Connection &connection);
    void startWorker();
    void joinWorker();

    SendWorkerOptions m_options;
    mutable std::mutex m_mutex;
    std::shared_ptr<SendMailingRun> m_run;
    std::shared_ptr<platform::ProgramThread> m_thread;
};

} // namespace zelt::engines::send_mailing
