#pragma once

#include "engines/engine_registry.h"

class QWidget;

namespace zelt::ui {

// Shows "Currently running an other task !" with its message and "Okay" as a sheet of parent.
void showOtherTaskRunning(QWidget *parent);

// The busy test of that variant (engines::EngineRegistry); when it answers busy, shows "Currently
// running an other task !" with its message and "Okay" as a sheet of parent and returns true.
bool refuseWhileBusy(QWidget *parent, engines::BusyTest test = engines::BusyTest::Standard);

} // namespace zelt::ui
