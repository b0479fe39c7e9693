#include "ui/common/refuse_while_busy.h"

#include "app/generic_dialogues.h"
#include "texts/say1.h"
#include "texts/say_project.h"

namespace zelt::ui {

bool refuseWhileBusy(QWidget *parent, engines::BusyTest test)
{
    if (!engines::EngineRegistry::instance().isBusy(test))
        return false;
    WGenericOneButtonDialogue::ShowMe(parent, SayProject::WindowNotificationOtherTaskRunningHeadline(),
                                      SayProject::WindowNotificationOtherTaskRunningMessage(), Say1::Okay());
    return true;
}

} // namespace zelt::ui
