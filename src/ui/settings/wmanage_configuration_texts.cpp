/*
 * Expands the two text tables from the header into the getter definitions and into the list
 * returned by settingsWindowTexts, so both follow the tables row for row.
 */
#include "ui/settings/wmanage_configuration_texts.h"

// The getters: each asks the lookup under its window's key with its English default.
#define ZELT_SETTINGS_TEXT_GETTER(Owner, Name, English)                                                      \
    QString Name(const QString &language)                                                                    \
    {                                                                                                        \
        return zelt::texts::lookup(#Owner, #Owner "." #Name, English, language);                             \
    }
#define ZELT_WMANAGECONFIGURATION_GETTER(Name, English) ZELT_SETTINGS_TEXT_GETTER(WManageConfiguration, Name, English)
#define ZELT_WCONFIGADDDOMAIN_GETTER(Name, English) ZELT_SETTINGS_TEXT_GETTER(WConfigAddDomain, Name, English)

namespace zelt::ui::settings_texts {
namespace window {
// The row SayTab1 becomes QString SayTab1(const QString &language) returning
// lookup("WManageConfiguration", "WManageConfiguration.SayTab1", "Server Settings", language); the
// key is joined from adjacent string literals.
ZELT_WMANAGECONFIGURATION_TEXTS(ZELT_WMANAGECONFIGURATION_GETTER)
} // namespace window
namespace add_domain_sheet {
ZELT_WCONFIGADDDOMAIN_TEXTS(ZELT_WCONFIGADDDOMAIN_GETTER)
} // namespace add_domain_sheet
} // namespace zelt::ui::settings_texts

namespace zelt::ui {

QList<zelt::texts::TextEntry> settingsWindowTexts()
{
#define ZELT_WMANAGECONFIGURATION_ENTRY(Name, English)                                                       \
    zelt::texts::TextEntry{"WManageConfiguration", "WManageConfiguration." #Name, English},
#define ZELT_WCONFIGADDDOMAIN_ENTRY(Name, English)                                                           \
    zelt::texts::TextEntry{"WConfigAddDomain", "WConfigAddDomain." #Name, English},
    // Each entry macro ends in a comma, so the two tables chain into one brace list, window rows
    // first, and the last trailing comma is allowed.
    return {ZELT_WMANAGECONFIGURATION_TEXTS(ZELT_WMANAGECONFIGURATION_ENTRY)
                ZELT_WCONFIGADDDOMAIN_TEXTS(ZELT_WCONFIGADDDOMAIN_ENTRY)};
}

} // namespace zelt::ui
