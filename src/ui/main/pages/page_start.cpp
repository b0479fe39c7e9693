#include "ui/main/pages/page_start.h"

#include "app/files_made_anew.h"
#include "engines/remote_management_start.h"
#include "platform/app_state.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/window_frame.h"

#include <QAbstractButton>

namespace zelt::ui {

namespace {

// The settings a remote-management run needs.
const char *const kMailSettings[] = {
    "SystemMailAccountAddress", "POPServerAddress", "POPPort",      "POPUserName",  "POPPassword",
    "SMTPServerAddress",        "SMTPPort",         "SMTPUserName", "SMTPPassword", "AdminEMailAddress"};

} // namespace

void PageStart::Tab1BBRedidaza_Action()
{
    window().TPContents()->setValue(1);
}

void PageStart::Tab1BBUsers_Action()
{
    window().TPContents()->setValue(2);
}

void PageStart::Tab1BBArchive_Action()
{
    window().TPContents()->setValue(4);
}

void PageStart::Tab1BBRemoteListManagement_Open()
{
    if (QWidget *button = window().control(QStringLiteral("Tab1BBRemoteListManagement")))
        button->setEnabled(App::ConfigDetails().boolean(QStringLiteral("RemoteManagementStatus")));
}

void PageStart::Tab1BBRemoteListManagement_Action()
{
    MainWindowParts &window = this->window();
    auto *button = window.control<QAbstractButton>(QStringLiteral("Tab1BBRemoteListManagement"));
    if (!button)
        return;
    button->setEnabled(false);

    if (refuseWithoutMailSetup(&window.widget(), kMailSettings)) {
        button->setEnabled(true);
        return;
    }
    // A run on a database file made anew would take the command mails and the day's scheduled mailings
    // on the empty file: the owner decides first (before the busy test, which the run's start follows).
    if (!App::AskAboutFilesMadeAnew(&window.widget())) {
        button->setEnabled(true);
        return;
    }
    if (refuseWhileBusy(&window.widget(), engines::BusyTest::Standard)) {
        button->setEnabled(true);
        return;
    }

    WMainBackground &members = window.background();
    engines::RemoteManagementStart start;
    start.communication = &members.ThreadRemoteManagementCommunication;
    start.switchPollerOn = [&members] {
        if (PollTimer *poller = members.timer(QStringLiteral("TimerThreadRemoteManagement"))) {
            poller->setMode(2);
            poller->setEnabled(true);
        }
    };
    start.runThread = [&members] {
        EngineThread *thread = members.thread(QStringLiteral("ThreadRemoteManagement"));
        return thread && thread->run();
    };
    start.engine = &members.engines().remoteManagementEngine();
    // Once the run goes, its end enables the button; a run that did not start leaves it to us.
    if (!engines::StartRemoteManagementRun(start)) {
        button->setEnabled(true);
        return;
    }
    members.engines().remoteManagementRunStarted();
}

} // namespace zelt::ui
