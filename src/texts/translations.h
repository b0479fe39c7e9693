#pragma once

#include <QString>

// Translations drop in as Qt translation files; the system ships none. A file "zelt_<language>.qm"
// (for example zelt_de.qm), made with Qt's translation tools, holds per constant one message with the
// owner as context, the English default as source text and the key "Owner.Name" as comment
// (disambiguation). Keys without a message keep their English default.
namespace zelt::texts {

// The folder translation files are looked for in: "translations" beside the executable.
QString translationsFolder();

// Installs the translation file of the user's current language found in folder, replacing one that
// this function installed before; false (English stays) when there is none or no application object.
bool installTranslation(const QString &folder = translationsFolder());

} // namespace zelt::texts
