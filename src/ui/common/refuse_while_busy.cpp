/*
 * Refuses a task while the engine registry reports busy under the given test, telling the user
 * through a one-button notice.
 */
#include "ui/common/refuse_while_busy.h"

#include "app/generic_dialogues.h"
#include "texts/say1.h"
#include "texts/say_project.h"

namespace zelt::ui {

void showOtherTaskRunning(QWidget *parent)
{
    WGenericOneButtonDialogue::ShowMe(parent, SayProject::WindowNotificationOtherTaskRunningHeadline(),
                                      SayProject::WindowNotificationOtherTaskRunningMessage(), Say1::Okay());
}

bool refuseWhileBusy(QWidget *parent, engines::BusyTest test)
{
    // Not busy: nothing is shown and the caller goes ahead.
    if (!engines::EngineRegistry::instance().isBusy(test))
        return false;
    showOtherTaskRunning(parent);
    return true;
}

} // namespace zelt::ui
