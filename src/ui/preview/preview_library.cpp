// The entry of the preview library, which the executable loads when the first preview opens.

#include "ui/preview/wpreview_html.h"

#include <QStringList>

extern "C" Q_DECL_EXPORT void zeltShowPreview(const QStringList &texts)
{
    WPreviewHTML::ShowMe(texts.value(0), texts.value(1));
}
