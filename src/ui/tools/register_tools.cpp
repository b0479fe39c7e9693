#include "ui/tools/register_tools.h"

#include "app/app.h"
#include "ui/tools/wcode_generator.h"

namespace zelt::ui {

void RegisterToolWindows()
{
    App::SetWindowOpener(QStringLiteral("WCodeGenerator"), [](const QString &) {
        WCodeGenerator &window = WCodeGenerator::instance();
        window.show();
        window.raise();
        window.activateWindow();
    });
}

} // namespace zelt::ui
