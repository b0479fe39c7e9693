#pragma once

#include <QString>

namespace GlobalGUI {

// The hand-back of the helper windows: "Cancel", or the fields of the window joined by "|". Written by
// the windows just before they close, read (and emptied on "Cancel" or a text that does not fit) by
// the insert tools. GUI thread only.
extern QString Data;

} // namespace GlobalGUI
