/*
 * Keeps the most recently constructed window as current until that window is destroyed.
 */
#include "ui/main/main_window_parts.h"

namespace zelt::ui {

namespace {

MainWindowParts *s_current = nullptr;

} // namespace

MainWindowParts::MainWindowParts()
{
    s_current = this;
}

MainWindowParts::~MainWindowParts()
{
    // A window destroyed after a newer one was built leaves the newer one current.
    if (s_current == this)
        s_current = nullptr;
}

MainWindowParts *MainWindowParts::current()
{
    return s_current;
}

} // namespace zelt::ui
