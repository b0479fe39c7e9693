#pragma once

namespace zelt::ui {

// Registers every window the program opens by name (error and auxiliary windows, mailing tools, the
// preview, the main window with its pages, the settings window, the record dialogs), as the executable
// does once at start-up before the main window opens; from then on every file dialog, Qt's own inside
// its print dialog included, names the types of the files it shows from their names alone.
void RegisterProgramWindows();

} // namespace zelt::ui
