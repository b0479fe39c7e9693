#pragma once

namespace zelt::ui {
// Registers the auxiliary windows that the application core opens by name ("WViewLogs", "WAboutMe",
// "WUpdatesCheck"). The executable calls it once at start-up.
void RegisterAuxiliaryWindows();
} // namespace zelt::ui
