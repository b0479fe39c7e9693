#pragma once

// The program as the executable assembles it, for the tests that send: the test run's mail servers at
// hand, the network reported present, the main window opened by the test, and the send under way when
// the test ends awaited before the program is taken down.

#include "program_fixture.h"

#include "test_peers.h"

#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/network_status.h"
#include "ui/main/wmain.h"

namespace zelt::test {

class SendingProgram : public Program
{
protected:
    static constexpr int kDeadlineMs = 60000;

    void SetUp() override
    {
        Program::SetUp();
        if (HasFatalFailure())
            return;
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
    }
    void TearDown() override
    {
        if (window)
            window->sendEngine().waitForWorker(kDeadlineMs);
        qunsetenv("ZELT_MAIL_CA_FILE");
        Program::TearDown();
    }
    template <typename T = QWidget> T *control(const char *name) const
    {
        return window->control<T>(QString::fromLatin1(name));
    }

    const TestPeers *peers = nullptr;
    WMain *window = nullptr;
    const platform::ScopedNetworkStatusOverride network{true};
};

} // namespace zelt::test
