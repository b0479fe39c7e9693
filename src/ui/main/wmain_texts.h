/*
 * Holds every text of the main window once, as rows of a list macro that each user expands with a
 * row macro of its own. Here the rows become static getter declarations inside WMainTexts. The
 * .cpp file expands the same list into the getters' bodies and into the entries of
 * mainWindowTexts. Because a single list feeds all three expansions, a getter, its definition and
 * its table entry cannot fall out of step, and the table keeps the row order. A row pairs a name
 * with an English default. The name serves both as the getter's name and, behind the "WMain."
 * prefix, as its lookup key.
 */
#pragma once

#include "texts/localized.h"

// The main window's own texts: the title, the page names, captions, column headings, menu rows and
// pop-up rows. Each is looked up as "WMain.<Name>" in the current language, its English default
// otherwise; the getters are static members of WMainTexts, which the window inherits
// (WMain::SayTitle()). Adding a text is one row here.
#define ZELT_WMAIN_TEXTS(X)                                                                                  \
    X(SayTitle, "ORVI Redidaza - Studio Ruruzur")                                                            \
    X(SayTab1, "Start")                                                                                      \
    X(SayTab2, "Redidaza")                                                                                   \
    X(SayTab3, "User Profiles")                                                                              \
    X(SayTab4, "Mailing Lists")                                                                              \
    X(SayTab5, "Mail Archive")                                                                               \
    X(SayTab6, "Languages")                                                                                  \
    X(SayTab7, "Templates")                                                                                  \
    X(SayTab8, "Scheduler")                                                                                  \
    X(SayTab9, "Data Exchange")                                                                              \
    X(SayTab1LHeadline1, "System Status && Statistics")                                                      \
    X(SayTab1BBRemoteListManagement, "Start Remote Management...")                                           \
    X(SayTab2STMailingList, "Target mailing list")                                                           \
    X(SayTab2BBRedidazAend, "Send mailing now !")                                                            \
    X(SayTab2BBMailingReset, "Reset form")                                                                   \
    X(SayTab3LBRecords0, "State")                                                                            \
    X(SayTab3LBRecords2, "Name")                                                                             \
    X(SayTab3LBRecords3, "Last Update Date")                                                                 \
    X(SayTab3LBRecords4, "Subscribed Lists")                                                                 \
    X(SayTab3BBAddRecord, "Add profile...")                                                                  \
    X(SayTab3BBDeleteRecords, "Delete profile(s)")                                                           \
    X(SayTab3STDBContentsMultipleRecords, "records in database.")                                            \
    X(SayTab3STDBContentsSingleRecord, "record in database.")                                                \
    X(SayTab3BBUpdateRecord, "Save")                                                                         \
    X(SayTab3BBFilterResults, "Search")                                                                      \
    X(SayTab3BBFilterReset, "Show all records")                                                              \
    X(SayTab3BBFilterPredefinedMenu1, "Profiles added during the last 30 days")                              \
    X(SayTab3BBFilterPredefinedMenu2, "Profiles with pending opt-in authentication requests")                \
    X(SayTab3BBFilterPredefinedMenu3, "Profiles with pending opt-out authentication requests")               \
    X(SayTab3BBFilterPredefinedMenu4, "Profiles without subscriptions")                                      \
    X(SayTab3BBFilterPredefinedMenu5, "Disabled or blocked profiles")                                        \
    X(SayTab3BBTasks, "More tasks...")                                                                       \
    X(SayTab3BBTasksMenu1, "Manage mailing list subscriptions...")                                           \
    X(SayTab3BBTasksMenu2, "Change language settings...")                                                    \
    X(SayTab3BBTasksMenu3, "Change profile status...")                                                       \
    X(SayTab3BBTasksMenu4, "Subscribe to mailing lists with status \"opt-in\"")                              \
    X(SayTab3BBTasksMenu5, "Remove mailing lists with status \"opt-in\"")                                    \
    X(SayTab3BBTasksMenu6, "Reset deliverability rate back to 100 %")                                        \
    X(SayTab4LBRecords0, "No.")                                                                              \
    X(SayTab4LBRecords1, "Label")                                                                            \
    X(SayTab4LBRecords2, "Short Description")                                                                \
    X(SayTab4BBAddRecord, "Add list...")                                                                     \
    X(SayTab4BBDeleteRecord, "Delete list")                                                                  \
    X(SayTab4BBTasksMenu1, "Merge list with another one...")                                                 \
    X(SayTab4BBTasksMenu2, "Create a duplicate list...")                                                     \
    X(SayTab4BBTasksMenu3, "Add list subscriptions to all profiles...")                                      \
    X(SayTab4BBTasksMenu4, "Remove all list subscriptions...")                                               \
    X(SayTab5LBRecords0, "No. (Status)")                                                                     \
    X(SayTab5LBRecords1, "Mailing date")                                                                     \
    X(SayTab5LBRecords2, "Target list & language")                                                           \
    X(SayTab5LBRecords3, "Subject")                                                                          \
    X(SayTab5LBRecords4, "Att.")                                                                             \
    X(SayTab5BBDeleteRecords, "Delete mailing(s)")                                                           \
    X(SayTab5BBTasksMenu1, "Print mailing...")                                                               \
    X(SayTab5BBTasksMenu2, "Save as template")                                                               \
    X(SayTab5BBTasksMenu3, "Export attachments...")                                                          \
    X(SayTab5BBTasksMenu4, "Show list of recipients...")                                                     \
    X(SayTab5BBTasksMenu5, "Load as new mailing for editing...")                                             \
    X(SayTab5BBTasksMenu6, "Resume / try failed deliveries again")                                           \
    X(SayTab6BBAddRecord, "Add language...")                                                                 \
    X(SayTab6BBDeleteRecord, "Delete language")                                                              \
    X(SayTab6BBTasksMenu1, "Mark language as being used as default language")                                \
    X(SayTab7LBRecords1, "Label")                                                                            \
    X(SayTab7LBRecords2, "Default subject line")                                                             \
    X(SayTab7LBRecords3, "Att.")                                                                             \
    X(SayTab7BBAddRecord, "Add template...")                                                                 \
    X(SayTab7BBDeleteRecord, "Delete template")                                                              \
    X(SayTab7BBTasksMenu1, "Print template...")                                                              \
    X(SayTab7BBTasksMenu2, "Export attachments...")                                                          \
    X(SayTab8LBRecords0, "Scheduled date of delivery")                                                       \
    X(SayTab8BBAddRecord, "Add mailing...")                                                                  \
    X(SayTab8BBDeleteRecord, "Delete mailing")                                                               \
    X(SayTab8BBTasksMenu1, "Print mailing...")                                                               \
    X(SayTab8BBTasksMenu2, "Save as template")                                                               \
    X(SayTab8BBTasksMenu3, "Export attachments...")                                                          \
    X(SayTab9STImport, "Import user profiles from external text-based sources")                              \
    X(SayTab9STImportList, "1. Select target list...")                                                       \
    X(SayTab9STImportLanguage, "2. Select language...")                                                      \
    X(SayTab9STImportTask, "3. Select task...")                                                              \
    X(SayTab9PMImportTaskEntry1, "Smart detection of e-mail addresses")                                      \
    X(SayTab9PMImportTaskEntry2, "Set of records - tab/CRLF scheme")                                         \
    X(SayTab9BBImportStart, "Start import...")                                                               \
    X(SayTab9CBImportTestRun, "Test run - databases remain unchanged... overview about the found results:")  \
    X(SayTab9STExport, "Export user profiles for being used in other applications")                          \
    X(SayTab9STExportList, "1. Select source list...")                                                       \
    X(SayTab9STExportLanguage, "2. Filter by language...")                                                   \
    X(SayTab9STExportStatus, "3. Filter by status...")                                                       \
    X(SayTab9STExportFormat, "4. Select data format...")                                                     \
    X(SayTab9PMExportListEntry1, "All lists")                                                                \
    X(SayTab9PMExportLanguageEntry1, "All languages")                                                        \
    X(SayTab9PMExportStatusEntry1, "Any status")                                                             \
    X(SayTab9PMExportStatusEntry2, "Active profiles")                                                        \
    X(SayTab9PMExportStatusEntry3, "Disabled profiles")                                                      \
    X(SayTab9PMExportStatusEntry4, "Blocked profiles")                                                       \
    X(SayTab9BBExportStart, "Start export...")

// Declares one static getter per row.
#define ZELT_WMAIN_TEXT_GETTER_DECLARATION(Name, English)                                                    \
    static QString Name(const QString &language = QString());

namespace zelt::ui {

// The getters of the main window's texts.
struct WMainTexts
{
    // Expands the table inside the struct, so each row becomes one static member function. For
    // example, X(SayTab2, "Redidaza") turns into a static QString SayTab2 taking a language that
    // defaults to an empty QString; the matching definition hands that argument unchanged to the
    // lookup. Being static, the getters need no object, and the window, which inherits the struct,
    // calls them unqualified. The English text takes no part in this declaration. A row's name
    // must be a valid identifier that no other row repeats, or the declared members clash.
    ZELT_WMAIN_TEXTS(ZELT_WMAIN_TEXT_GETTER_DECLARATION)
};

// Every text of the main window's table, in table order.
QList<zelt::texts::TextEntry> mainWindowTexts();

} // namespace zelt::ui
