#pragma once

#include <QMainWindow>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QTimer;

namespace zelt::ui {
struct BuiltControls;
}
namespace zelt::platform {
class ProgramThread;
}

// WUpdatesCheck: runs the update check in a worker thread each time it opens (abandoned when the window
// goes or the program ends), shows the outcome, and downloads the release package to the Desktop. Driven
// by WorkflowStatus (0 checking, 10 update offered, 11 downloading, 12 downloaded, 30 latest installed,
// 40 network error, 41 no release information), which a 100 ms timer turns into the headline, the message
// and the buttons. The package is written to a
// temporary file and becomes a Desktop file only when it is complete; it is never opened or run.
class WUpdatesCheck : public QMainWindow
{
    Q_OBJECT

public:
    // The open window, or a new one (created visible, its check started).
    static WUpdatesCheck &instance();
    static WUpdatesCheck *current();
    // Shows the window: a new one starts its check, an open one comes to the front and starts none.
    static void showWindow();

    // The check's time-out and the download's time-out without progress, in milliseconds (tests make
    // them short).
    static int &checkTimeoutMs();
    static int &downloadStallMs();
    // The most a package may have.
    static constexpr qint64 kMaxPackageBytes = 200LL * 1024 * 1024;

    int WorkflowStatus() const { return m_state->workflowStatus.load(); }
    // The package on the Desktop once the download is complete, else empty.
    QString DownloadItem() const { return m_downloadItem; }

    Q_INVOKABLE void BBAction_Action();
    Q_INVOKABLE void BBCancel_Action();
    void TimerThreadWorkflow_Action();
    void DownloadPackage();

    // "#.0": one decimal, no needless digit before the point (".5", "5.0").
    static QString megabytes(qint64 bytes);

#define ZELT_UPDATES_TEXT(Name) static QString Name(const QString &language = QString());
    ZELT_UPDATES_TEXT(SayWindowHeadline)
    ZELT_UPDATES_TEXT(SayHeadlineWait)
    ZELT_UPDATES_TEXT(SayTextSearching)
    ZELT_UPDATES_TEXT(SayHeadlineFoundUpdate)
    ZELT_UPDATES_TEXT(SayTextFound1)
    ZELT_UPDATES_TEXT(SayButtonStartDownload)
    ZELT_UPDATES_TEXT(SayHeadlineDownloading)
    ZELT_UPDATES_TEXT(SayDownloadProgress)
    ZELT_UPDATES_TEXT(SayHeadlineDownloadComplete)
    ZELT_UPDATES_TEXT(SayDownloadComplete)
    ZELT_UPDATES_TEXT(SayButtonComplete)
    ZELT_UPDATES_TEXT(SayHeadlineLatestRelease)
    ZELT_UPDATES_TEXT(SayTextLatestRelease)
    ZELT_UPDATES_TEXT(SayHeadlineError)
    ZELT_UPDATES_TEXT(SayTextErrorNetwork)
    ZELT_UPDATES_TEXT(SayTextErrorContents)
    ZELT_UPDATES_TEXT(SayButtonVisitWebsite)
#undef ZELT_UPDATES_TEXT

    ~WUpdatesCheck() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    WUpdatesCheck();
    // Writes what the reply holds to the partial file and shows the amount; false when the download
    // failed over it (too large, not written).
    bool takeArrivedData();
    void showProgress(qint64 received, qint64 total);
    void downloadFinished();
    void downloadFailed(int code);
    void dropDownload();

    // What the worker writes; shared, so that the window need not wait for a check it has abandoned.
    struct WorkflowState
    {
        std::atomic<int> workflowStatus{0};
        std::mutex mutex;
        QString downloadFile; // under mutex
    };

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    std::shared_ptr<WorkflowState> m_state = std::make_shared<WorkflowState>();
    std::shared_ptr<zelt::platform::ProgramThread> m_check; // ThreadWorkflow
    QString m_packageName;                                  // the package's file name, from the check
    QString m_downloadItem;
    QTimer *m_timer = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QTemporaryFile> m_partial;
};
