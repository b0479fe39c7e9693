#pragma once

#include "ui/common/layout_types.h"

#include <span>

// The layouts of the settings window (content area 700 x 600) and of its add-domain sheet (450 x 165).
namespace zelt::ui::layout {

// Every control of the settings window, in creation order: the window-level controls, then each page.
std::span<const ControlRow> settingsWindowControls();

// The controls of the add-domain sheet, in creation order.
std::span<const ControlRow> addDomainSheetControls();

} // namespace zelt::ui::layout
