// The entry of the preview library, which the executable loads when the first preview opens.

#include "app/menu_bar_main.h"
#include "ui/preview/wpreview_html.h"

#include <QStringList>

// menuBar is the program's own menu bar object: the preview window shows the program's menus.
extern "C" Q_DECL_EXPORT void zeltShowPreview(const QStringList &texts, MenuBarMain &menuBar)
{
    MenuBarMain::useInstance(menuBar);
    WPreviewHTML::ShowMe(texts.value(0), texts.value(1));
}
