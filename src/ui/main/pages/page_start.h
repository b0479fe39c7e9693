#pragma once

#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 1, Start: the shortcut buttons, the activity line and the statistics box.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageStart : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    Q_INVOKABLE void Tab1BBRedidaza_Action() {}
    Q_INVOKABLE void Tab1BBUsers_Action() {}
    Q_INVOKABLE void Tab1BBArchive_Action() {}
    Q_INVOKABLE void Tab1BBRemoteListManagement_Open() {}
    Q_INVOKABLE void Tab1BBRemoteListManagement_Action() {}
};

} // namespace zelt::ui
