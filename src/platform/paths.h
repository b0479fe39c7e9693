#pragma once

#include <QString>

// Where the system keeps its files. The base folder holds System/ (databases,
// settings) and Workspace/ (scratch space); it is the executable's folder unless
// the environment variable ZELT_HOME names another. These functions only compute
// paths; ensureFolder() is the one that creates anything.

namespace zelt::platform {

// ZELT_HOME when it is set and not empty (made absolute against the working
// folder), else the folder of the running executable; always absolute and cleaned.
QString baseFolder();
// baseFolder()/System.
QString systemFolder();
// baseFolder()/Workspace.
QString workspaceFolder();
// baseFolder()/Workspace/Temporary, where scratch files go.
QString temporaryFolder();

// The user's Desktop folder, where the file dialogs start; the home folder where there is no Desktop
// folder (a file dialog handed a folder that does not exist takes its name for a file name).
QString desktopFolder();

// Creates the folder path and any missing parents; true when it exists as a folder afterwards.
bool ensureFolder(const QString &path, QString *error = nullptr);

} // namespace zelt::platform
