/*
 * Opens a window that checks for a newer release and downloads its package to the Desktop. The
 * constructor starts a worker thread that runs the check and writes its outcome into a shared
 * state (a status number and the package's file name). A 100 ms timer reads that number and sets
 * the headline, message, bar and buttons. The download itself runs on the window's thread:
 * DownloadPackage starts the request, takeArrivedData appends each piece to a dot-prefixed
 * temporary file, and downloadFinished checks that file and renames it. Every failure goes through
 * downloadFailed and dropDownload, which set status 40 and remove the partial file.
 */
#include "ui/aux/wupdates_check.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/http_tls.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/program_threads.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Initial;
using zelt::ui::layout::Kind;

namespace {

// Becomes null once the self-deleting window is gone, so instance() then builds a new window and
// starts a new check.
QPointer<WUpdatesCheck> s_instance;

// The progress bar is not in this table; the constructor adds it by hand. BBAction starts disabled
// until the check offers something to act on.
const ControlRow kLayout[] = {
    {.name = "LHeadline", .kind = Kind::Label, .in = "window", .left = 20, .top = 14, .width = 442, .height = 20,
     .text = &WUpdatesCheck::SayHeadlineWait, .bold = true},
    {.name = "Line1", .kind = Kind::Line, .in = "window", .line = {18, 34, 460, 34}},
    {.name = "LMessage", .kind = Kind::Label, .in = "window", .left = 20, .top = 46, .width = 442, .height = 98,
     .text = &WUpdatesCheck::SayTextSearching, .multiline = true},
    {.name = "LDownloadStatus", .kind = Kind::Label, .in = "window", .left = 19, .top = 124, .width = 442,
     .height = 20},
    {.name = "BBAction", .kind = Kind::BevelButton, .in = "window", .left = 20, .top = 188, .width = 290,
     .height = 22, .tab = 0, .initial = Initial::Off, .text = &WUpdatesCheck::SayButtonStartDownload,
     .events = "Action"},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "window", .left = 322, .top = 188, .width = 140,
     .height = 22, .tab = 1, .text = &Say1::Cancel, .events = "Action"},
};

const QString kInfo = QStringLiteral("Info");

// The Desktop path for the package: its own name, or "name (2).zip", "name (3).zip" ... when taken.
QString freeDesktopPath(const QString &fileName)
{
    // Tries the plain name first, then numbers from 2 upward. For "pkg.zip" with "pkg.zip" and
    // "pkg (2).zip" already present, the result is "pkg (3).zip". A dangling symlink also counts
    // as taken, because exists() follows links.
    const QDir desktop(zelt::platform::desktopFolder());
    const QFileInfo info(fileName);
    QString candidate = desktop.filePath(fileName);
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = desktop.filePath(info.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
                                     (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()));
    return candidate;
}

// Looks a control up by name in the table built by buildDocumentWindow and casts it unchecked, so
// the type given must match the control's kind.
template <typename T> T *control(const zelt::ui::BuiltControls &controls, const char *name)
{
    return static_cast<T *>(controls.byName.value(QString::fromLatin1(name)));
}

} // namespace

// Each text function looks up "WUpdatesCheck.<Name>" under the "WUpdatesCheck" context, with the
// English text passed along.
#define ZELT_UPDATES_TEXT(Name, English)                                                                       \
    QString WUpdatesCheck::Name(const QString &language)                                                       \
    {                                                                                                          \
        return zelt::texts::lookup("WUpdatesCheck", "WUpdatesCheck." #Name, English, language);                \
    }
ZELT_UPDATES_TEXT(SayWindowHeadline, "Check for Updates")
ZELT_UPDATES_TEXT(SayHeadlineWait, "Looking for updates...")
ZELT_UPDATES_TEXT(SayTextSearching, "Searching for updates. Please be patient, thank you.")
ZELT_UPDATES_TEXT(SayHeadlineFoundUpdate, "A new release of the software is available !")
ZELT_UPDATES_TEXT(SayTextFound1, "Please click on the button below to start downloading the software.")
ZELT_UPDATES_TEXT(SayButtonStartDownload, "Download software package now...")
ZELT_UPDATES_TEXT(SayHeadlineDownloading, "Download in progress...")
ZELT_UPDATES_TEXT(SayDownloadProgress,
                  "I'm downloading the software package from the server. Depending upon your network type, this "
                  "may take some time. Please be patient.")
ZELT_UPDATES_TEXT(SayHeadlineDownloadComplete, "Download successfully completed !")
ZELT_UPDATES_TEXT(SayDownloadComplete,
                  "The software package has been downloaded and saved on the desktop of your computer.\n\n"
                  "Please follow the installation instructions as shown in the readme file which is part of the "
                  "download.")
ZELT_UPDATES_TEXT(SayButtonComplete, "Show software package...")
ZELT_UPDATES_TEXT(SayHeadlineLatestRelease, "Latest release already installed !")
ZELT_UPDATES_TEXT(SayTextLatestRelease, "No update available. You are already using the latest release !")
ZELT_UPDATES_TEXT(SayHeadlineError, "An error occurred...")
ZELT_UPDATES_TEXT(SayTextErrorNetwork,
                  "Network connection could not be established.\n\nPlease check your physical network connection "
                  "or just try it again at a later time.")
ZELT_UPDATES_TEXT(SayTextErrorContents,
                  "Currently no update information is provided by the remote server.\n\nAlternatively, you may "
                  "visit the homepage of the software to look for the latest release by yourself or give "
                  "searching for updates just another try later.")
ZELT_UPDATES_TEXT(SayButtonVisitWebsite, "-> Visit the software's homepage")
#undef ZELT_UPDATES_TEXT

int &WUpdatesCheck::checkTimeoutMs()
{
    // Returned by reference, so a caller can change it; the value is read when a window starts its
    // check.
    static int timeout = 60000;
    return timeout;
}

int &WUpdatesCheck::downloadStallMs()
{
    // Used as the reply's transfer timeout, so it is read each time a download starts.
    static int timeout = 60000;
    return timeout;
}

WUpdatesCheck::WUpdatesCheck() : m_timer(new QTimer(this)), m_network(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("WUpdatesCheck"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    zelt::ui::DocumentContent *content = nullptr;
    m_controls = zelt::ui::buildDocumentWindow(this, {SayWindowHeadline(), QSize(480, 230), QSize(), false},
                                               kLayout, &content);
    // The bar is made a child of the built content and registered under "PBDownloadStatus", so
    // control<QProgressBar> finds it like the table's controls.
    auto *bar = new QProgressBar(content);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    zelt::ui::placeControl(bar, "PBDownloadStatus", QRect(18, 156, 444, 20), "");
    m_controls->byName.insert(QStringLiteral("PBDownloadStatus"), bar);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Monospace);
    // A fixed-width font for the "MB / MB" figures.
    control<QLabel>(*m_controls, "LDownloadStatus")->setFont(courier);

    // Event_Open: the timer, the worker, the placement.
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &WUpdatesCheck::TimerThreadWorkflow_Action);
    m_timer->start();
    // The lambda takes its own copy of the shared state pointer and of the timeout. A window
    // deleted while the check runs therefore leaves the worker writing only into state it still
    // owns.
    m_check = zelt::platform::startProgramThread(
        QStringLiteral("ThreadWorkflow"),
        [state = m_state, timeout = checkTimeoutMs()](std::stop_token stop) {
            // Status 0 makes the timer show the busy bar until the outcome arrives.
            state->workflowStatus.store(0);
            const QVariantMap result = MyIdentity::UpdatesCheck(timeout, stop);
            // Stopped when the window has gone or the program ends: there is no one to tell.
            if (stop.stop_requested())
                return;
            // Outcome to status: an offered update with "Success" gives 10, "Success" alone gives
            // 30, "Network" gives 40, and any other error text gives 41.
            const QString error = result.value(QStringLiteral("Error")).toString();
            const bool available = result.value(QStringLiteral("UpdateAvailable")).toBool();
            if (available && error == QLatin1String("Success")) {
                {
                    // The file name is stored under the mutex before status 10 is published, so
                    // the UI never sees 10 without the name being readable.
                    std::lock_guard lock(state->mutex);
                    state->downloadFile = result.value(QStringLiteral("DownloadFile")).toString();
                }
                state->workflowStatus.store(10);
                MyLog::AddEntry(
                    kInfo,
                    QStringLiteral("A new release of the software is available and ready for download."),
                    false);
            } else if (error == QLatin1String("Success")) {
                state->workflowStatus.store(30);
                MyLog::AddEntry(kInfo, QStringLiteral("The latest software release is already installed."),
                                false);
            } else if (error == QLatin1String("Network")) {
                state->workflowStatus.store(40);
            } else {
                state->workflowStatus.store(41);
            }
        });
    zelt::ui::placeAsDialog(this);
}

// requestStop only asks the worker to stop. dropDownload aborts a reply still running and deletes
// the partial file.
WUpdatesCheck::~WUpdatesCheck()
{
    // A check still under way is abandoned without the window waiting for it.
    m_check->requestStop();
    dropDownload();
}

WUpdatesCheck &WUpdatesCheck::instance()
{
    if (!s_instance) {
        s_instance = new WUpdatesCheck;
        s_instance->show();
    }
    return *s_instance;
}

WUpdatesCheck *WUpdatesCheck::current()
{
    return s_instance;
}

void WUpdatesCheck::showWindow()
{
    WUpdatesCheck &window = instance();
    window.show();
    window.raise();
    window.activateWindow();
}

QString WUpdatesCheck::megabytes(qint64 bytes)
{
    // The value is in MiB with one decimal: 524288 bytes gives "0.5", shown as ".5", and 5242880
    // gives "5.0".
    QString text = QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text;
}

void WUpdatesCheck::TimerThreadWorkflow_Action()
{
    auto *headline = control<QLabel>(*m_controls, "LHeadline");
    auto *message = control<QLabel>(*m_controls, "LMessage");
    auto *bar = control<QProgressBar>(*m_controls, "PBDownloadStatus");
    auto *action = control<QPushButton>(*m_controls, "BBAction");
    auto *cancel = control<QPushButton>(*m_controls, "BBCancel");
    // The caption is only set when it differs, so the repeated timer ticks do not reset the button
    // each time.
    auto setCaption = [](QPushButton *button, const QString &caption) {
        if (button->text() != caption)
            button->setText(caption);
    };
    auto show = [&](const QString &head, const QColor &color, const QString &text) {
        zelt::ui::setTextColor(headline, color);
        headline->setText(head);
        message->setText(text);
    };
    // Runs every 100 ms and redraws from the status alone. Status 11 leaves the bar to
    // showProgress, and unknown values change nothing.
    switch (m_state->workflowStatus.load()) {
    case 0:
        // A maximum of 0 makes the bar a busy indicator while the check runs.
        bar->setMaximum(0);
        break;
    case 10:
        show(SayHeadlineFoundUpdate(), QColor(22, 62, 255), SayTextFound1());
        bar->setMaximum(100);
        setCaption(action, SayButtonStartDownload());
        action->setEnabled(true);
        break;
    case 11:
        show(SayHeadlineDownloading(), QColor(0, 0, 0), SayDownloadProgress());
        action->setEnabled(false);
        break;
    case 12:
        show(SayHeadlineDownloadComplete(), QColor(22, 62, 255), SayDownloadComplete());
        setCaption(action, SayButtonComplete());
        action->setEnabled(true);
        setCaption(cancel, Say1::Close());
        break;
    case 30:
        // On "latest installed" and on both errors, the Cancel button becomes Close, which later
        // makes BBCancel_Action skip dropDownload.
        show(SayHeadlineLatestRelease(), QColor(0, 216, 160), SayTextLatestRelease());
        bar->setMaximum(100);
        action->setEnabled(false);
        setCaption(cancel, Say1::Close());
        break;
    case 40:
        show(SayHeadlineError(), QColor(255, 0, 0), SayTextErrorNetwork());
        bar->setMaximum(100);
        action->setEnabled(false);
        setCaption(cancel, Say1::Close());
        break;
    case 41:
        show(SayHeadlineError(), QColor(255, 0, 0), SayTextErrorContents());
        bar->setMaximum(100);
        // Status 41 turns the action button into a link to the product page.
        setCaption(action, SayButtonVisitWebsite());
        action->setEnabled(true);
        setCaption(cancel, Say1::Close());
        break;
    default:
        break;
    }
}

void WUpdatesCheck::BBAction_Action()
{
    // What the button does depends on the caption it carries now, which the timer last set from
    // the status.
    const QString caption = control<QPushButton>(*m_controls, "BBAction")->text();
    if (caption == SayButtonStartDownload()) {
        DownloadPackage();
    } else if (caption == SayButtonVisitWebsite()) {
        QDesktopServices::openUrl(QUrl(MyIdentity::ProductPageUrl()));
        close();
    } else if (caption == SayButtonComplete()) {
        // Downloaded code is never opened or run from here: the Desktop folder is shown instead.
        QDesktopServices::openUrl(QUrl::fromLocalFile(zelt::platform::desktopFolder()));
        close();
    }
}

void WUpdatesCheck::BBCancel_Action()
{
    // The download is dropped only while the caption is still Cancel. closeEvent calls
    // dropDownload in any case.
    if (control<QPushButton>(*m_controls, "BBCancel")->text() == Say1::Cancel())
        dropDownload();
    close();
}

void WUpdatesCheck::closeEvent(QCloseEvent *event)
{
    // Closing ends a running download and leaves no partial file behind.
    dropDownload();
    QMainWindow::closeEvent(event);
}

void WUpdatesCheck::DownloadPackage()
{
    QString fileName;
    {
        std::lock_guard lock(m_state->mutex);
        fileName = m_state->downloadFile;
    }
    // Does nothing while a reply is running, when the check gave no file name, or when the name
    // contains '/'. This keeps the package directly in the Desktop folder.
    if (m_reply || fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return;
    m_packageName = fileName;
    // QTemporaryFile replaces the XXXXXX with unique characters and, by default, deletes the file
    // when it is destroyed. Resetting m_partial therefore removes a partial download.
    m_partial = std::make_unique<QTemporaryFile>(
        QDir(zelt::platform::desktopFolder())
            .filePath(QLatin1Char('.') + fileName + QStringLiteral(".XXXXXX.part")));
    // Status 11 is set before the file opens, so a failed open still ends at the 40 set by
    // downloadFailed.
    m_state->workflowStatus.store(11);
    if (!m_partial->open()) {
        downloadFailed(int(m_partial->error()));
        return;
    }
    QNetworkRequest request{QUrl(MyIdentity::PackageUrl(fileName))};
    // Redirects are not followed, so a 3xx answer reaches downloadFinished and fails the
    // status-200 check.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // With no data for this many milliseconds the reply ends in error, and downloadFinished sends
    // it to downloadFailed.
    request.setTransferTimeout(downloadStallMs());
    zelt::platform::applyHttpTls(request);
    m_reply = m_network->get(request);
    // The bar follows the bytes read from the reply, not its downloadProgress signal: that one is held
    // back to a few a second, and the last one before the server pauses would show only when more came.
    connect(m_reply, &QNetworkReply::readyRead, this, &WUpdatesCheck::takeArrivedData);
    connect(m_reply, &QNetworkReply::finished, this, &WUpdatesCheck::downloadFinished);
}

bool WUpdatesCheck::takeArrivedData()
{
    if (!m_reply || !m_partial)
        return false;
    const QByteArray piece = m_reply->readAll();
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 when the server announced no length.
    const qint64 total = announced.isValid() ? announced.toLongLong() : -1;
    // Fails when the announced size is over 200 MiB, when the file would grow past it, or on a
    // short write.
    if (total > kMaxPackageBytes || m_partial->size() + piece.size() > kMaxPackageBytes ||
        m_partial->write(piece) != piece.size()) {
        downloadFailed(int(QNetworkReply::UnknownContentError));
        return false;
    }
    showProgress(m_partial->size(), total);
    return true;
}

void WUpdatesCheck::showProgress(qint64 received, qint64 total)
{
    auto *bar = control<QProgressBar>(*m_controls, "PBDownloadStatus");
    auto *status = control<QLabel>(*m_controls, "LDownloadStatus");
    // With no announced size the bar stays busy and the label shows only what has arrived, e.g.
    // "12.0 MB".
    if (total <= 0) {
        // No announced size: a busy bar and the megabytes received.
        bar->setMaximum(0);
        status->setText(megabytes(received) + QStringLiteral(" MB"));
        return;
    }
    bar->setMaximum(100);
    // The value is a whole-number percentage: 50 MiB of 200 MiB gives 25.
    bar->setValue(int(double(received) * 100.0 / double(total)));
    status->setText(megabytes(received) + QStringLiteral(" MB / ") + megabytes(total) + QStringLiteral(" MB"));
}

void WUpdatesCheck::downloadFinished()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (reply->error() != QNetworkReply::NoError) {
        downloadFailed(int(reply->error()));
        return;
    }
    if (status != 200) {
        downloadFailed(status);
        return;
    }
    // Bytes may still be unread when finished arrives, so they are written before the size check.
    if (!takeArrivedData())
        return;
    // A length that was announced must match the bytes written; a truncated transfer fails here.
    if (!m_partial->flush() || (announced.isValid() && announced.toLongLong() != m_partial->size())) {
        downloadFailed(int(QNetworkReply::UnknownContentError));
        return;
    }
    // The free name is chosen just before the rename, so an existing Desktop file is never
    // overwritten.
    const QString target = freeDesktopPath(m_packageName);
    m_partial->close();
    if (!m_partial->rename(target)) {
        downloadFailed(int(m_partial->error()));
        return;
    }
    // After the rename the file is the Desktop package, and auto-removal would delete it with the
    // object.
    m_partial->setAutoRemove(false);
    // Owner read and write, read for everyone else, with no execute bit.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    m_partial.reset();
    // m_reply is cleared before deleteLater, so a later closeEvent's dropDownload leaves the reply
    // alone.
    m_reply = nullptr;
    reply->deleteLater();
    m_downloadItem = target;
    control<QLabel>(*m_controls, "LDownloadStatus")->clear();
    m_state->workflowStatus.store(12);
    MyLog::AddEntry(kInfo, QStringLiteral("Download of the software package completed successfully."), false);
}

// Every failure (a network error, a non-200 status, a file error or an oversize package) ends at
// status 40 and is logged with its number. For example, a 404 answer is logged as "#404".
void WUpdatesCheck::downloadFailed(int code)
{
    dropDownload();
    m_state->workflowStatus.store(40);
    MyLog::AddEntry(QStringLiteral("Warning"), QStringLiteral("TCP network socket error #") + QString::number(code) +
                                                   QStringLiteral("."),
                    false);
}

void WUpdatesCheck::dropDownload()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        // Disconnecting first keeps abort() from emitting finished into downloadFinished while the
        // download is being dropped.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_partial.reset(); // removes the partial file
}
