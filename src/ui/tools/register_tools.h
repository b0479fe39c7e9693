#pragma once

namespace zelt::ui {
// Registers the mailing tools that the application core opens by name ("WCodeGenerator"). The
// executable calls it once at start-up.
void RegisterToolWindows();
} // namespace zelt::ui
