/*
 * Registers two name-keyed openers with the application core: one brings the single code-generator
 * window to the front, the other shows the link-check window for a list of links.
 */
#include "ui/tools/register_tools.h"

#include "app/app.h"
#include "ui/tools/wcode_generator.h"
#include "ui/tools/wvalidate_links.h"

namespace zelt::ui {

void RegisterToolWindows()
{
    App::SetWindowOpener(QStringLiteral("WCodeGenerator"), [](const QString &) {
        WCodeGenerator &window = WCodeGenerator::instance();
        window.show();
        window.raise();
        window.activateWindow();
    });
    App::SetWindowTextsOpener(QStringLiteral("WValidateLinks"),
                              [](const QStringList &links) { WValidateLinks::ShowMe(links); });
}

} // namespace zelt::ui
