#pragma once

#include "engines/engine_registry.h"

#include <QPoint>
#include <QSize>

class QWidget;
class WMain;

// The frame of the main window: where it opens, how the controls that no edge lock places follow its
// size, the page checks on a page change, and the busy test's refusal.
namespace zelt::ui {

// The top-left corner that centres a window on a screen: half the screen less half the window in each
// direction, the fraction dropped. Negative when the window is larger than the screen.
QPoint centredTopLeft(const QSize &screen, const QSize &window);

// Places what follows the content area's size (width W, height H) by arithmetic of its own: the
// pages' separator lines end at W - 35 (some move to a height below H), the start page's four buttons
// stay centred, and the twenty labels and fields of the profile form share the width in fixed parts.
void placeForWindowSize(WMain &window);

// The page checks of a page change or a mouse entry, on the shown page: the start page recounts its
// statistics, the scheduler page writes whether the scheduler is on.
void pageChecks(WMain &window);

// Shows "Currently running an other task !" with its message and "Okay" as a sheet of parent.
void showOtherTaskRunning(QWidget *parent);

// The busy test of that variant (engines::EngineRegistry); when it answers busy, shows "Currently
// running an other task !" with its message and "Okay" as a sheet of parent and returns true.
bool refuseWhileBusy(QWidget *parent, engines::BusyTest test = engines::BusyTest::Standard);

} // namespace zelt::ui
