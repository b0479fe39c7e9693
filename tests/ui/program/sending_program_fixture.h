#pragma once

// The program as the executable assembles it, for the tests that send: the test run's mail servers at
// hand, the network reported present, the main window opened by the test, and the send under way when
// the test ends awaited before the program is taken down.

#include "program_fixture.h"

#include "test_peers.h"

#include "app/menu_bar_main.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/network_status.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/wmain.h"

#include <QAction>
#include <QTest>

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
    // Waits until the send poller has ended the run under way.
    bool runEnded() const
    {
        ui::PollTimer *poller = window->background().timer(QStringLiteral("TimerThreadSendMailing"));
        return QTest::qWaitFor([poller] { return !poller->isActive(); }, kDeadlineMs);
    }
    // The archive page, reached from the menu, showing the mailing of its first row.
    void showArchivedMailing() const
    {
        MenuBarMain::instance().action(QStringLiteral("MIMailArchive"))->trigger();
        auto *list = control<ui::ListBox>("Tab5LBRecords");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 1)).center());
    }
    // "Resume / try failed deliveries again" from the archive page's tasks menu; waits for the run's end.
    bool resume() const
    {
        auto *tasks = control<ui::MenuButton>("Tab5BBTasks");
        tasks->setMenuValue(5);
        emit tasks->rowChosen(5);
        return runEnded();
    }

    const TestPeers *peers = nullptr;
    WMain *window = nullptr;
    const platform::ScopedNetworkStatusOverride network{true};
};

} // namespace zelt::test
