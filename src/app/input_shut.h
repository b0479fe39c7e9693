#pragma once

// The program's windows shut to input while the GUI thread's connections to the six databases are closed:
// a restore closes them (Databases::Disconnect()) to write the files through connections of its own, then
// either ends the program or, refused before anything changed, opens them again (Databases::Connect()).
// Meanwhile nothing a user does in a window may read a closed connection.
namespace App {

// Watches the GUI thread's connections from now on; the start calls it. After Databases::Disconnect() no
// window takes input but the modal window on top (the restore's notice) and the windows opened from it:
// clicks, keys, wheel turns and drops elsewhere go nowhere, and the menu's shortcuts (which work from
// every window) run nothing. Databases::Connect() gives the windows back, also when it could not open
// the connections: its error is shown, and the owner needs the windows to act on it.
void WatchConnectionsForInput();

} // namespace App
