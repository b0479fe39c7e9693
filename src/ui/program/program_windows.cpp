/*
 * Registers every named window group in a fixed order, starting with the file-dialog watcher so
 * that all later dialogs are covered.
 */
#include "ui/program/program_windows.h"

#include "app/file_dialogs.h"
#include "ui/aux/aux_windows.h"
#include "ui/aux/error_windows.h"
#include "ui/dialogs/register_dialogs.h"
#include "ui/main/wmain.h"
#include "ui/preview/preview_loader.h"
#include "ui/settings/wmanage_configuration.h"
#include "ui/tools/register_tools.h"

namespace zelt::ui {

void RegisterProgramWindows()
{
    app::watchFileDialogs();
    RegisterErrorWindows();
    RegisterAuxiliaryWindows();
    RegisterToolWindows();
    // Only records an opener; the preview library is loaded the first time a preview opens.
    RegisterPreviewWindowOnDemand();
    RegisterMainWindow();
    RegisterSettingsWindow();
    RegisterDialogWindows();
}

} // namespace zelt::ui
