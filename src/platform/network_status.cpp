#include "platform/network_status.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

namespace zelt::platform {

namespace {

using Reachability = QNetworkInformation::Reachability;

constexpr int kNoOverride = -1;
std::atomic<int> g_override{kNoOverride};

// QNetworkInformation keeps its state in a plain member written on the thread
// that loaded it, so other threads read this copy instead of asking it.
std::atomic<int> g_reachability{static_cast<int>(Reachability::Unknown)};
std::atomic<bool> g_loadStarted{false};

// Runs on the application object's thread, so the backend and its signals live there.
void loadBackend()
{
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information)
        return;
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, information,
                     [](Reachability reachability) { g_reachability.store(static_cast<int>(reachability)); });
    // Qt drops the instance with the application object; a new application loads afresh.
    QObject::connect(information, &QObject::destroyed, [] {
        g_reachability.store(static_cast<int>(Reachability::Unknown));
        g_loadStarted.store(false);
    });
    g_reachability.store(static_cast<int>(information->reachability()));
}

void startMonitoring()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || g_loadStarted.exchange(true))
        return;
    if (QThread::currentThread() == application->thread())
        loadBackend();
    else
        QMetaObject::invokeMethod(application, &loadBackend, Qt::QueuedConnection);
}

} // namespace

bool isAvailableReachability(Reachability reachability)
{
    return reachability != Reachability::Disconnected;
}

bool isNetworkAvailable()
{
    if (const int forced = g_override.load(); forced != kNoOverride)
        return forced != 0;
    startMonitoring();
    return isAvailableReachability(static_cast<Reachability>(g_reachability.load()));
}

void setNetworkStatusOverride(std::optional<bool> available)
{
    g_override.store(available ? int(*available) : kNoOverride);
}

std::optional<bool> networkStatusOverride()
{
    const int forced = g_override.load();
    if (forced == kNoOverride)
        return std::nullopt;
    return forced != 0;
}

ScopedNetworkStatusOverride::ScopedNetworkStatusOverride(bool available) : m_previous(networkStatusOverride())
{
    setNetworkStatusOverride(available);
}

ScopedNetworkStatusOverride::~ScopedNetworkStatusOverride()
{
    setNetworkStatusOverride(m_previous);
}

} // namespace zelt::platform
