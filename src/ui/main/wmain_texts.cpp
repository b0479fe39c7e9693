#include "ui/main/wmain_texts.h"

#include "ui/main/wmain.h"

#define ZELT_WMAIN_TEXT_GETTER(Name, English)                                                                \
    QString WMain::Name(const QString &language)                                                             \
    {                                                                                                        \
        return zelt::texts::lookup("WMain", "WMain." #Name, English, language);                              \
    }
ZELT_WMAIN_TEXTS(ZELT_WMAIN_TEXT_GETTER)

namespace zelt::ui {

QList<zelt::texts::TextEntry> mainWindowTexts()
{
#define ZELT_WMAIN_TEXT_ENTRY(Name, English) zelt::texts::TextEntry{"WMain", "WMain." #Name, English},
    return {ZELT_WMAIN_TEXTS(ZELT_WMAIN_TEXT_ENTRY)};
}

} // namespace zelt::ui
