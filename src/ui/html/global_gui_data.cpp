#include "ui/html/global_gui_data.h"

namespace GlobalGUI {

QString Data;

} // namespace GlobalGUI
