#pragma once

// Makes the record dialogs reachable by name (App::ShowWindow: "WAddUserProfile", "WAddList",
// "WAddLanguage", "WAddTemplate", "WAddScheduledMailing") and installs the picker sheets behind the
// pages' picker interface. The executable calls it once at start-up.
namespace zelt::ui {

void RegisterDialogWindows();

} // namespace zelt::ui
