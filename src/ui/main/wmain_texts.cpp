/*
 * Expands the text table twice: into the bodies of WMainTexts' getters, and into the entries
 * mainWindowTexts returns. The key is built by literal concatenation, so the row SayTab1 gives
 * "WMain.SayTab1".
 */
#include "ui/main/wmain_texts.h"

#define ZELT_WMAIN_TEXT_GETTER(Name, English)                                                                \
    QString zelt::ui::WMainTexts::Name(const QString &language)                                              \
    {                                                                                                        \
        return zelt::texts::lookup("WMain", "WMain." #Name, English, language);                              \
    }
ZELT_WMAIN_TEXTS(ZELT_WMAIN_TEXT_GETTER)

namespace zelt::ui {

QList<zelt::texts::TextEntry> mainWindowTexts()
{
#define ZELT_WMAIN_TEXT_ENTRY(Name, English) zelt::texts::TextEntry{"WMain", "WMain." #Name, English},
    // Each entry brings its own trailing comma, which a braced list accepts.
    return {ZELT_WMAIN_TEXTS(ZELT_WMAIN_TEXT_ENTRY)};
}

} // namespace zelt::ui
