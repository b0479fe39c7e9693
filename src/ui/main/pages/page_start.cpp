#include "ui/main/pages/page_start.h"

#include "platform/app_state.h"
#include "ui/common/controls.h"
#include "ui/main/start_page.h"
#include "ui/main/wmain.h"

namespace zelt::ui {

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
    startRemoteManagementByHand(window());
}

} // namespace zelt::ui
