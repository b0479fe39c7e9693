#include "app/app.h"
#include "app/my_identity.h"
#include "platform/app_state.h"
#include "platform/http_tls.h"
#include "platform/log.h"
#include "platform/program_threads.h"
#include "platform/regex.h"
#include "storage/date_time.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <optional>

namespace MyIdentity {

namespace {

const QString kInfo = QStringLiteral("Info");
const QString kWarning = QStringLiteral("Warning");
// The most of the product page that is read.
constexpr qint64 kMaxPageBytes = 1024 * 1024;

std::atomic<bool> s_scheduledCheckRunning{false};

// Whether release identifier latest names a later release than installed: releases are numbered, so
// ZELT10000 follows ZELT1977 although it sorts before it as text. Both hold the prefix and digits only.
bool isLaterRelease(const QString &latest, const QString &installed)
{
    const auto number = [](const QString &release) {
        QString digits = release.mid(qsizetype(sizeof kSoftwareTitleShort) - 1);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return digits;
    };
    // Any count of digits: without leading zeros the longer number is the larger one.
    const QString a = number(latest);
    const QString b = number(installed);
    if (a.size() != b.size())
        return a.size() > b.size();
    return a > b;
}

} // namespace

QString ProductPageUrl()
{
    return App::MakerWebServer() + QStringLiteral("/BusinessSoftware/ORVIRedidazaStudioRuruzur/");
}

QString PackageUrl(const QString &downloadFile)
{
    return App::MakerWebServer() + QStringLiteral("/Downloads/BusinessSoftware/ZELT/") + downloadFile;
}

QVariantMap UpdatesCheckResult(bool networkError, int errorCode, int status, const QByteArray &body)
{
    QVariantMap result;
    result.insert(QStringLiteral("Error"), QStringLiteral("Success"));
    result.insert(QStringLiteral("SoftwarePackage"), QString::fromLatin1(kSoftwarePackage));
    result.insert(QStringLiteral("CurrentSoftwareRelease"), QString::fromLatin1(kCurrentSoftwareRelease));
    result.insert(QStringLiteral("CurrentSoftwareTitleShort"), QString::fromLatin1(kSoftwareTitleShort));
    result.insert(QStringLiteral("UpdateAvailable"), false);
    if (networkError) {
        result.insert(QStringLiteral("Error"), QStringLiteral("Network"));
        MyLog::AddEntry(kWarning, QStringLiteral("Network socket error... ") + QString::number(errorCode), false);
        return result;
    }
    // The prefix is the program's own fixed name, so it goes into the pattern as it is.
    static const zelt::platform::Regex release(QString::fromLatin1(kSoftwareTitleShort) + QStringLiteral("\\d{4,}"),
                                               zelt::platform::RegexOptions{.caseSensitive = true});
    const zelt::platform::RegexMatch match =
        status == 200 ? release.match(QString::fromUtf8(body)) : zelt::platform::RegexMatch();
    if (!match.hasMatch()) {
        result.insert(QStringLiteral("Error"), QStringLiteral("Contents"));
        MyLog::AddEntry(kWarning, QStringLiteral("My server is currently not providing any update information."),
                        false);
        return result;
    }
    const QString latest = match.captured(0);
    result.insert(QStringLiteral("LatestSoftwareRelease"), latest);
    if (isLaterRelease(latest, QString::fromLatin1(kCurrentSoftwareRelease))) {
        result.insert(QStringLiteral("UpdateAvailable"), true);
        result.insert(QStringLiteral("DownloadFile"), QString::fromLatin1(kSoftwarePackage) + QStringLiteral(".zip"));
    } else {
        MyLog::AddEntry(kInfo, QStringLiteral("MyIdentity.UpdatesCheck: The latest software release is already installed."),
                        false);
    }
    return result;
}

QVariantMap UpdatesCheck(int timeoutMs, std::stop_token stop, const UpdatesCheckSteps &beginning)
{
    // Every step before the wait may take long on a busy machine (the settings file, the TLS library and
    // its certificates, the network layer), and the program's end waits for a check within a bound: so a
    // stop is looked for before each step, and a step that can be abandoned is given the stop too.
    const auto next = [&](UpdatesCheckStep step) {
        if (stop.stop_requested())
            return false;
        if (beginning)
            beginning(step);
        return true;
    };
    if (!next(UpdatesCheckStep::Announce))
        return {};
    MyLog::AddEntry(kInfo, QStringLiteral("Searching for new software releases."), false);
    if (!next(UpdatesCheckStep::StoreDate))
        return {};
    StoreLastUpdateSearchDate(zelt::storage::sqlDateTimeNow(), stop);
    if (!next(UpdatesCheckStep::SetUpTls))
        return {};
    const std::optional<QSslConfiguration> tls = zelt::platform::httpTlsConfiguration(stop);
    if (!tls || !next(UpdatesCheckStep::MakeNetworkManager))
        return {};
    QNetworkAccessManager manager;
    if (!next(UpdatesCheckStep::SendRequest))
        return {};
    QNetworkRequest request{QUrl(ProductPageUrl())};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(*tls);
    QNetworkReply *reply = manager.get(request);
    QByteArray body;
    bool cut = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->read(kMaxPageBytes - body.size());
        if (body.size() >= kMaxPageBytes) {
            cut = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(timeoutMs);
    if (next(UpdatesCheckStep::WaitForReply)) {
        // A stop asked from another thread ends the wait at once: the loop lives on this thread, so ending
        // it is queued to it (also when the stop came before the loop began).
        const std::stop_callback abandon(
            stop, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        if (!reply->isFinished() && !stop.stop_requested())
            loop.exec();
    }
    if (stop.stop_requested()) {
        // Abandoned: the request goes, and nothing is reported.
        reply->abort();
        delete reply;
        return {};
    }
    if (!cut)
        body += reply->read(kMaxPageBytes - body.size());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = !cut && (reply->error() != QNetworkReply::NoError && status == 0);
    const int errorCode = int(reply->error());
    // A reply that timed out half-way is no page.
    const bool timedOut = !cut && !limit.isActive() && reply->error() == QNetworkReply::OperationCanceledError;
    delete reply;
    return UpdatesCheckResult(failed || timedOut, errorCode, status, body);
}

bool UpdatesScheduler(int days, const QDateTime &now)
{
    const std::optional<QDateTime> last =
        zelt::storage::parseSqlDateTime(App::ConfigDetails().text(QStringLiteral("LastUpdateSearchDate")));
    if (last && last->addDays(days) > now)
        return false;
    return App::ConfigDetails().boolean(QStringLiteral("UpdateAutoSearch"), false);
}

bool UpdatesScheduler(int days)
{
    return UpdatesScheduler(days, QDateTime::currentDateTime());
}

bool ScheduledUpdatesCheckRunning()
{
    return s_scheduledCheckRunning.load();
}

void InstallUpdatesScheduler()
{
    App::SetActivateHandler([] {
        if (s_scheduledCheckRunning.load() || !UpdatesScheduler(30))
            return;
        s_scheduledCheckRunning.store(true);
        // The program holds the thread: its end abandons a check still waiting, and the result of a check
        // it stopped reaches no window.
        zelt::platform::startProgramThread(QStringLiteral("ThreadUpdatesCheck"), [](std::stop_token stop) {
            const QVariantMap result = UpdatesCheck(60000, stop);
            if (stop.stop_requested()) {
                s_scheduledCheckRunning.store(false);
                return;
            }
            const bool available = result.value(QStringLiteral("UpdateAvailable")).toBool();
            QMetaObject::invokeMethod(qApp, [available] {
                s_scheduledCheckRunning.store(false);
                if (available)
                    App::ShowWindow(QStringLiteral("WUpdatesCheck"));
            });
        });
    });
}

} // namespace MyIdentity
