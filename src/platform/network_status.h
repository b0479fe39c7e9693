#pragma once

#include <QNetworkInformation>

#include <optional>

// Whether the network is up, as the operating system reports it. When nothing can
// be learned (no backend, or a backend that does not know) the network counts as
// available: a real connection attempt then tells the truth, where a wrong "no"
// would block the user for nothing.

namespace zelt::platform {

// False only when the operating system reports the network as disconnected, or an
// override says so. Callable from any thread: the first call on the application
// object's thread loads the backend there, a call from another thread asks that
// thread to load it and meanwhile reads "unknown" (available). Without an
// application object nothing is loaded and the answer is true.
bool isNetworkAvailable();

// How a reachability level counts: Disconnected is unavailable, every other level available.
bool isAvailableReachability(QNetworkInformation::Reachability reachability);

// Replaces the answer of isNetworkAvailable() for the whole process, on every thread;
// std::nullopt goes back to the operating system's answer. Meant for tests.
void setNetworkStatusOverride(std::optional<bool> available);
// The override in force, if any.
std::optional<bool> networkStatusOverride();

// Sets an override for its lifetime and restores the previous one afterwards.
class ScopedNetworkStatusOverride
{
public:
    explicit ScopedNetworkStatusOverride(bool available);
    ~ScopedNetworkStatusOverride();
    ScopedNetworkStatusOverride(const ScopedNetworkStatusOverride &) = delete;
    ScopedNetworkStatusOverride &operator=(const ScopedNetworkStatusOverride &) = delete;

private:
    std::optional<bool> m_previous;
};

} // namespace zelt::platform
