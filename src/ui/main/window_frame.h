#pragma once

#include "ui/common/refuse_while_busy.h"

#include <QPoint>
#include <QSize>

class QWidget;
namespace zelt::ui {
class MainWindowParts;
}

// The frame of the main window: where it opens, how the controls that no edge lock places follow its
// size, the page checks on a page change, and the busy test's refusal.
namespace zelt::ui {

// The top-left corner that centres a window on a screen: half the screen less half the window in each
// direction, the fraction dropped. Negative when the window is larger than the screen.
QPoint centredTopLeft(const QSize &screen, const QSize &window);

// Places what follows the content area's size (width W, height H) by arithmetic of its own: the
// pages' separator lines end at W - 35 (some move to a height below H), the start page's four buttons
// stay centred, and the twenty labels and fields of the profile form share the width in fixed parts.
void placeForWindowSize(MainWindowParts &window);

// The page checks of a page change or a mouse entry, on the shown page: the start page recounts its
// statistics, the scheduler page writes whether the scheduler is on.
void pageChecks(MainWindowParts &window);

} // namespace zelt::ui
