#pragma once

#include <optional>

namespace zelt::ui {

// The executable's start once its application object exists: the base folder's instance lock, the
// program's windows, the settings and the database files, the main window. Gives the exit code when the
// start has ended with a notice, once the notice has been closed. Otherwise gives nothing and the event
// loop runs the program: its main window is open, or a database file cannot be used and its error window
// is open, after which the program quits.
std::optional<int> StartProgram();

} // namespace zelt::ui
