/*
 * Checks how isNetworkAvailable answers: how each QNetworkInformation reachability maps to yes or
 * no, how ScopedNetworkStatusOverride forces an answer on every thread and nests, and how the
 * answer behaves with and without a QCoreApplication. application() creates one process-wide
 * application object on its first call. Because that object cannot be removed, the test that needs
 * none skips itself if another test created it first. askFromAnotherThread runs the query on a
 * separate thread, so each test can compare what a worker sees with what the main thread sees.
 */
#include "platform/network_status.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <future>

namespace zelt::platform {
namespace {

using Reachability = QNetworkInformation::Reachability;

QCoreApplication &application()
{
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "zelt_platform_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool askFromAnotherThread()
{
    // std::launch::async forces a new thread, and get() blocks until that thread's answer is back.
    return std::async(std::launch::async, [] { return isNetworkAvailable(); }).get();
}

TEST(NetworkStatus, onlyDisconnectedCountsAsUnavailable)
{
    // Unknown counts as available; only Disconnected means no network.
    const std::pair<Reachability, bool> rows[] = {
        {Reachability::Unknown, true}, {Reachability::Disconnected, false}, {Reachability::Local, true},
        {Reachability::Site, true},    {Reachability::Online, true},
    };
    for (const auto &[reachability, available] : rows)
        EXPECT_EQ(isAvailableReachability(reachability), available) << int(reachability);
}

TEST(NetworkStatus, overrideHoldsOnEveryThreadAndIsRestored)
{
    // Precondition: no override is active when the test begins.
    ASSERT_FALSE(networkStatusOverride().has_value());
    for (const bool forced : {false, true}) {
        ScopedNetworkStatusOverride scope(forced);
        EXPECT_EQ(isNetworkAvailable(), forced);
        EXPECT_EQ(askFromAnotherThread(), forced);
        {
            // The inner override hides the outer one; its destruction puts the outer value back,
            // which the check after this block confirms.
            ScopedNetworkStatusOverride inner(!forced);
            EXPECT_EQ(isNetworkAvailable(), !forced);
        }
        EXPECT_EQ(networkStatusOverride(), forced);
    }
    EXPECT_FALSE(networkStatusOverride().has_value());
}

TEST(NetworkStatus, withoutApplicationObjectTheStateIsUnknownSoAvailable)
{
    // Test order decides whether this can run, since the application object stays once made.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "another test created the application object first";
    EXPECT_TRUE(isNetworkAvailable());
    EXPECT_TRUE(askFromAnotherThread());
}

TEST(NetworkStatus, operatingSystemAnswerIsReadSafely)
{
    application();
    // A worker asking first gets "unknown" at once and leaves the loading to the main thread.
    EXPECT_TRUE(askFromAnotherThread());
    // Runs events posted to this thread, letting the main thread carry out any loading the worker
    // left to it.
    QCoreApplication::sendPostedEvents();

    const bool fromMain = isNetworkAvailable();
    const QNetworkInformation *information = QNetworkInformation::instance();
    const Reachability reachability = information ? information->reachability() : Reachability::Unknown;
    if (information) {
        // The information object must belong to the application's thread, not to the worker's.
        EXPECT_EQ(information->thread(), application().thread());
    }
    EXPECT_EQ(fromMain, reachability != Reachability::Disconnected)
        << "backend " << (information ? information->backendName().toStdString() : std::string("none"));
    if (reachability == Reachability::Unknown) {
        EXPECT_TRUE(fromMain);
    }
    EXPECT_EQ(askFromAnotherThread(), fromMain) << "workers read the state the main thread loaded";
}

} // namespace
} // namespace zelt::platform
