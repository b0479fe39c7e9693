#pragma once

#include "texts/localized.h"

// Texts of the settings window shared with the settings export, import and configuration sheet.
// Adding a constant is one row here.
#define ZELT_SAYCONFIGURATION_TEXTS(X)                                                                 \
    X(BBTasksMenu4, "Save configuration sheet as text file...")                                        \
    X(BBTasksMenu5, "Export configuration (save AppSettings.db)...")                                   \
    X(BBTasksMenu6, "Import configuration (load AppSettings.db)...")                                   \
    X(ImportConfigErrorHeadline, "Authenticity check failed !")                                        \
    X(ImportConfigErrorMessage,                                                                        \
      "The \"app settings\" database file may be broken or invalid. Import has been cancelled.")

namespace SayConfiguration {
ZELT_TEXTS_DECLARE(ZELT_SAYCONFIGURATION_TEXTS)
} // namespace SayConfiguration
