/*
 * Lists the settings window's texts as the X-macro ZELT_SAYCONFIGURATION_TEXTS, one X(Name,
 * "English") row per constant, and declares one getter per row in namespace SayConfiguration. A
 * long English default is written as adjacent string literals, which the compiler joins into one
 * text. For example, LNewsletterMessage becomes a single sentence with no break at the line end,
 * so the space at the end of its first piece is needed. The row SaveSettings has the same name and
 * text as a Say1 row but lives in another namespace, so the two getters do not clash. Their owners
 * also differ, so their translations stay separate.
 */
#pragma once

#include "texts/localized.h"

// Texts of the settings window: its title, the "Global Preferences" page, its buttons, its tasks menu
// with the notices of those tasks, and the questions asked when it closes; the settings export, import
// and configuration sheet reuse three menu entries as file-dialog titles. Adding a constant is one
// row here.
#define ZELT_SAYCONFIGURATION_TEXTS(X)                                                                 \
    /* Window, page and buttons */                                                                     \
    X(GeneralSoftwareConfiguration, "General Software Configuration")                                  \
    X(Tab0, "Global Preferences")                                                                      \
    X(LTab0Section1, "Update Notifications")                                                           \
    X(CBUpdateAutoSearch, "Searching automatically for software updates")                              \
    X(LNewsletterMessage,                                                                              \
      "Stay current about upcoming products and services. Subscribe to our newsletter now... "         \
      "please visit our website for details !")                                                        \
    X(BBNewsletter, "Visit website...")                                                                \
    X(SaveSettings, "Save settings")                                                                   \
    X(Tasks, "More tasks...")                                                                          \
    /* Tasks menu and its notices */                                                                   \
    X(BBTasksMenu1, "Restore the current settings from the database...")                               \
    X(BBTasksMenu2, "Reset to factory default settings...")                                            \
    X(BBTasksMenu3, "Print configuration sheet...")                                                    \
    X(BBTasksMenu4, "Save configuration sheet as text file...")                                        \
    X(BBTasksMenu5, "Export configuration (save AppSettings.db)...")                                   \
    X(BBTasksMenu6, "Import configuration (load AppSettings.db)...")                                   \
    X(ConfirmationQuestion, "Are you sure ?")                                                          \
    X(ResetWarningMessage,                                                                             \
      "The current software configuration will become overwritten. Please note that this action "      \
      "cannot be undone.")                                                                             \
    X(ConfigurationLoadedHeadline, "Task completed...")                                                \
    X(ConfigurationLoadedMessage,                                                                      \
      "The settings have been successfully loaded into memory and are now active. Please ensure "      \
      "that anything is correct.")                                                                     \
    X(ImportConfigErrorHeadline, "Authenticity check failed !")                                        \
    X(ImportConfigErrorMessage,                                                                        \
      "The \"app settings\" database file may be broken or invalid. Import has been cancelled.")       \
    /* A mail server's port: the sign beside it and the import */                                     \
    X(PortOutOfRange, "The port must be a whole number from 1 to 65535.")                              \
    X(ImportPortErrorHeadline, "Invalid port !")                                                       \
    /* %1: the setting, %2: the value the file gives it */                                             \
    X(ImportPortErrorMessage,                                                                          \
      "The file sets %1 to \"%2\", but a port must be a whole number from 1 to 65535. Import has "     \
      "been cancelled.")                                                                               \
    /* Questions when the settings window is closed */                                                 \
    X(RequiredFieldsMissingHeadline, "Some required fields are missing !")                             \
    X(RequiredFieldsMissingMessage,                                                                    \
      "Please ensure that all required fields (marked by red boxes) have been filled and try "         \
      "saving again.")                                                                                 \
    X(ReturnToSettings, "Go back to the settings window...")                                           \
    X(SaveChangesHeadline, "Do you want to save your changes ?")                                       \
    X(SaveChangesMessage, "Made changes to the configuration have not been saved yet.")

namespace SayConfiguration {
// Each row becomes a QString getter with an optional language argument; the English text does not
// appear in the declaration. ImportPortErrorMessage keeps its %1 and %2 markers in the text it
// returns, and a translation of it has to carry the same markers for the setting and the value to
// land in it. The escaped quotes in ImportConfigErrorMessage are part of the text. A row added
// after SaveChangesMessage needs a backslash put at the end of that row first. A name repeated
// within this list would be rejected by the compiler.
ZELT_TEXTS_DECLARE(ZELT_SAYCONFIGURATION_TEXTS)
} // namespace SayConfiguration
