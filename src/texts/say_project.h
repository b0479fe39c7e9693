#pragma once

#include "texts/localized.h"

// Menu titles and entries, question captions, and the texts of the quit sequence's questions.
// Adding a constant is one row here.
#define ZELT_SAYPROJECT_TEXTS(X)                                                                       \
    /* Menu titles and entries, in menu order */                                                       \
    X(MenuRedidaza, "Redidaza")                                                                        \
    X(MenuRedidazaNew, "New mailing...")                                                               \
    X(MenuRedidazaTemplates, "Manage templates...")                                                    \
    X(MenuMailArchive, "View archive")                                                                 \
    X(MenuProfiles, "Profiles")                                                                        \
    X(MenuProfilesNew, "Add user profile...")                                                          \
    X(MenuProfilesManage, "Manage user profiles...")                                                   \
    X(MenuProfilesExchange, "Data exchange (import/export)...")                                        \
    X(MenuLists, "Lists")                                                                              \
    X(MenuListsNew, "New list...")                                                                     \
    X(MenuListsManage, "Manage lists...")                                                              \
    X(MenuListsCodeGenerator, "Code generator (remote management)...")                                 \
    X(MenuLanguages, "Languages")                                                                      \
    X(MenuLanguagesNew, "New language...")                                                             \
    X(MenuLanguagesManage, "Manage languages...")                                                      \
    /* Captions of question buttons */                                                                 \
    X(ButtonAbortThreadsYes, "Yes, abort execution")                                                   \
    X(ButtonAbortThreadsNo, "No, continue")                                                            \
    X(ButtonUnsavedActionsIgnore, "Discard unsaved changes")                                           \
    /* Dialog headlines */                                                                             \
    X(WindowDiscardInputHeadline, "Do you want to discard your input ?")                               \
    /* Running tasks, asked about when the application quits */                                        \
    X(ThreadRunningHeadline, "Do you really want to abort these running background tasks ?")          \
    X(ThreadRunningMessage, "The following tasks are still active:")                                   \
    X(ThreadRunningRemoteManagement, "     * Remote management is running.")                           \
    X(ThreadRunningRedidaza, "     * Mailing is currently sent.")                                      \
    X(ThreadRunningDataExchange, "     * Data exchange (import/export) in progress.")                  \
    /* Unsaved changes, asked about when the application quits */                                      \
    X(UnsavedActionsMessage, "The following actions may need your attention:")                         \
    X(UnsavedActionMailing, "     * Mailing is waiting to be sent.")                                   \
    X(UnsavedActionUserProfiles, "     * Unsaved user profile.")                                       \
    X(UnsavedActionLists, "     * Unsaved mailing list record.")                                       \
    X(UnsavedActionLanguages, "     * Unsaved language record.")                                       \
    X(UnsavedActionTemplates, "     * Unsaved template record.")                                       \
    X(UnsavedActionScheduler, "     * Unsaved scheduler changes.")

namespace SayProject {
ZELT_TEXTS_DECLARE(ZELT_SAYPROJECT_TEXTS)
} // namespace SayProject
