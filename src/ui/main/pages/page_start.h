#pragma once

#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 1, Start: the shortcut buttons, the activity line and the statistics box.
// The handlers of the page's controls, bound by name when the window is built.
class PageStart : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    // The shortcuts show the compose, profiles and archive pages.
    Q_INVOKABLE void Tab1BBRedidaza_Action();
    Q_INVOKABLE void Tab1BBUsers_Action();
    Q_INVOKABLE void Tab1BBArchive_Action();
    // Enabled while remote management is switched on, read once when the window is built.
    Q_INVOKABLE void Tab1BBRemoteListManagement_Open();
    // Disables the button, then refuses with the configuration notice (one of the ten mail settings
    // empty), the network notice or the busy notice, enabling the button again; otherwise starts a
    // remote-management run, which enables it when it ends.
    Q_INVOKABLE void Tab1BBRemoteListManagement_Action();
};

} // namespace zelt::ui
