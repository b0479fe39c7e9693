/*
 * Lists the project's shared texts as the X-macro ZELT_SAYPROJECT_TEXTS, grouped by block
 * comments, and declares one getter per row in namespace SayProject. Several rows are only pieces
 * of a sentence, such as "recipients selected." or "of total profiles"; they are meant to be
 * joined with counts or other values rather than shown alone. Counted phrases come in separate
 * rows for one item and for several, such as OverallStatsTotalProfile and
 * OverallStatsTotalProfiles. The program picks between these rows; this list does not. Texts
 * carrying %1 or %2 expect values to be put in at those points. Rows whose English starts with
 * spaces and an asterisk keep those spaces, so they line up as bullet lines under a message.
 */
#pragma once

#include "texts/localized.h"

// The project's shared texts: menu titles and entries, question captions, dialog headlines and
// messages, status lines and notices, statistics pieces and templates, and form labels. Texts that a
// caller joins with values are put together in texts/composition.h. Adding a constant is one row here.
#define ZELT_SAYPROJECT_TEXTS(X)                                                                             \
    /* Menu titles and entries, in menu order */                                                             \
    X(MenuRedidaza, "Redidaza")                                                                              \
    X(MenuRedidazaNew, "New mailing...")                                                                     \
    X(MenuRedidazaTemplates, "Manage templates...")                                                          \
    X(MenuMailArchive, "View archive")                                                                       \
    X(MenuProfiles, "Profiles")                                                                              \
    X(MenuProfilesNew, "Add user profile...")                                                                \
    X(MenuProfilesManage, "Manage user profiles...")                                                         \
    X(MenuProfilesExchange, "Data exchange (import/export)...")                                              \
    X(MenuLists, "Lists")                                                                                    \
    X(MenuListsNew, "New list...")                                                                           \
    X(MenuListsManage, "Manage lists...")                                                                    \
    X(MenuListsCodeGenerator, "Code generator (remote management)...")                                       \
    X(MenuLanguages, "Languages")                                                                            \
    X(MenuLanguagesNew, "New language...")                                                                   \
    X(MenuLanguagesManage, "Manage languages...")                                                            \
    /* Captions of question buttons: the first goes ahead, the second abandons */                            \
    X(ButtonConfirmProceed, "Yes, please continue")                                                          \
    X(ButtonConfirmDeleteFile, "Yes, remove file")                                                           \
    X(ButtonConfirmDeleteEntry, "Yes, remove entry")                                                         \
    X(ButtonDiscardInputYes, "Yes, close window")                                                            \
    X(ButtonDiscardInputNo, "No, go back")                                                                   \
    X(ButtonAbortThreadsYes, "Yes, abort execution")                                                         \
    X(ButtonAbortThreadsNo, "No, continue")                                                                  \
    X(ButtonUnsavedActionsIgnore, "Discard unsaved changes")                                                 \
    /* Captions of the HTML tool bar */                                                                      \
    X(ButtonFormatHTMLMenu, "HTML tags")                                                                     \
    X(ButtonFormatHTMLStructure, "Build basic HTML structure")                                               \
    X(ButtonFormatImportHTMLFile, "Import HTML file")                                                        \
    X(ButtonFormatInsertImage, "Image")                                                                      \
    X(ButtonFormatInsertLink, "Link")                                                                        \
    X(ButtonFormatInsertList, "List")                                                                        \
    X(ButtonFormatInsertTable, "Table")                                                                      \
    X(ButtonPreviewHTML, "Preview")                                                                          \
    /* Headlines shared by several dialogs */                                                                \
    X(WindowImportantInformationHeadline, "Important information - please confirm !")                        \
    X(WindowConfirmActionHeadline, "Are you sure ?")                                                         \
    /* Attachments and HTML files */                                                                         \
    X(WindowNotificationNoFolderUploads,                                                                     \
      "It's not possible to add folder-typed files to a mailing. Please create a container for "             \
      "such files (like a zip archive) and upload this instead of.")                                         \
    X(WindowConfirmReplaceAttachmentHeadline, "Do you want to replace this file ?")                          \
    X(WindowConfirmReplaceAttachmentMessage,                                                                 \
      "A file with the same name already exists. If you decide to continue, the current file will "          \
      "be replaced.")                                                                                        \
    X(WindowNotificationAttachmentNameRefused,                                                               \
      "The name of this file cannot be kept with the attachments of a mailing. Please rename the "           \
      "file and add it again.")                                                                              \
    X(WindowNotificationAttachmentCopyFailed,                                                                \
      "The file could not be copied to the attachments; the attachments have not been changed.")             \
    X(WindowNotificationAttachmentGone,                                                                      \
      "The chosen file does not exist any more; the attachments have not been changed.")                     \
    X(WindowNotificationAttachmentNotRegular,                                                                \
      "Only ordinary files can be added to a mailing, not devices, pipes or other special files; the "       \
      "attachments have not been changed.")                                                                  \
    X(WindowConfirmDeleteFileHeadline, "Do you really want to delete this file ?")                           \
    X(WindowConfirmDeleteFileMessage, "The selected file will be deleted from the list of attachments.")     \
    X(WindowConfirmReplaceHTMLFileHeadline, "Do you want to overwrite the existing HTML source ?")           \
    X(WindowConfirmReplaceHTMLFileMessage,                                                                   \
      "The imported file can either replace the existing HTML source (recommended), or its "                 \
      "contents can be appended.")                                                                           \
    X(WindowNotificationAttachmentsHeadline, "Exporting attachments")                                        \
    X(WindowNotificationNoAttachmentsMessage,                                                                \
      "This task cannot be performed, because there are no attachments available.")                          \
    /* Unsaved input and replaced forms */                                                                   \
    X(WindowDiscardInputHeadline, "Do you want to discard your input ?")                                     \
    X(WindowDiscardInputMessage, "Made changes to the form have not been saved yet.")                        \
    X(WindowDiscardRecordHeadline, "Do you want to reload the record ?")                                     \
    X(WindowLoadRecordHeadline, "Do you want to load the selected record ?")                                 \
    X(WindowLoadRecordMessage, "Made changes to the current record have not been saved yet.")                \
    X(WindowConfirmOverwriteFormHeadline, "Do you want to use the contents of the template ?")               \
    X(WindowConfirmOverwriteFormMessage,                                                                     \
      "All form entries become replaced with the contents of chosen template.")                              \
    X(FormConfirmResetHeadline, "Do you really want to reset the form ?")                                    \
    X(FormConfirmResetMessage, "Any information you have provided so far will get lost.")                    \
    X(FormConfirmArchiveMailingHeadline, "Do you want to load the template into the mailing form ?")         \
    X(FormConfirmArchiveMailingMessage, "The current mailing will get overwritten by the template.")         \
    X(WindowConfirmStartTaskMessage,                                                                         \
      "The current record has been modified. If you proceed, these changes may get overwritten.")            \
    /* Subscriptions, lists and languages */                                                                 \
    X(WindowListGeneralWarningMessage,                                                                       \
      "Command mails already sent are no longer valid. Affected users trying to perform such a "             \
      "task will receive an error notification message.")                                                    \
    X(WindowSubscribeListToAllProfilesMessage,                                                               \
      "Please be aware that also all pending subscription confirmation requests for this list are "          \
      "converted into subscriptions.")                                                                       \
    X(WindowUnsubscribeListFromAllProfilesMessage,                                                           \
      "Please be aware that all pending subscription confirmation requests of this list are "                \
      "removed as well.")                                                                                    \
    X(WindowListEditRecordWarningMessage,                                                                    \
      "Please be aware that all pending subscription confirmation requests of this list will be "            \
      "removed.")                                                                                            \
    X(WindowResetOptInMessage,                                                                               \
      "It's not recommended to force subscriptions without prior consent by the recipients.")                \
    X(WindowNotificationMissingCommandTagsHeadline, "Missing command tags")                                  \
    X(WindowNotificationMissingCommandTagsMessage,                                                           \
      "Required command tags have been added automatically to opt-in/opt-out confirmation messages.")        \
    /* Deleting */                                                                                           \
    X(WindowDeleteRecordHeadline, "Do you really want to delete this record ?")                              \
    X(WindowDeleteRecordMessage,                                                                             \
      "The record is permanently deleted. Please note that this action cannot be undone.")                   \
    X(WindowDeleteRecordsHeadline, "Do you really want to delete these records ?")                           \
    X(WindowDeleteRecordsMessage,                                                                            \
      "The records are permanently deleted. Please note that this action cannot be undone.")                 \
    X(WindowDeleteUserProfilesHeadline, "Do you really want to delete the marked user profiles ?")           \
    X(WindowDeleteUserProfilesMessage,                                                                       \
      "The records will be permanently removed. Please note that this action cannot be undone.")             \
    X(WindowNotificationAssociatedScheduledRedidazaHeadline, "Associated scheduled mailings found !")        \
    X(WindowNotificationAssociatedScheduledRedidazaMessage,                                                  \
      "If you continue, all mailings matching this list will be removed from the scheduler.")                \
    X(WindowConfirmDeleteEntryHeadline, "Do you really want to delete this entry ?")                         \
    X(WindowConfirmDeleteEntryMessage, "The selected entry will be deleted from the list.")                  \
    /* Refused tasks and empty results */                                                                    \
    X(WindowNotificationOtherTaskRunningHeadline, "Currently running an other task !")                       \
    X(WindowNotificationOtherTaskRunningMessage,                                                             \
      "I'm already performing a task in the background. Please wait until it has been completed.")           \
    X(WindowNotificationDisconnectedFromNetworkHeadline, "No network connection available !")                \
    X(WindowNotificationDisconnectedFromNetworkMessage,                                                      \
      "Please connect your computer to the network first and then try calling this task again.")             \
    X(WindowNotificationAlreadyRunningHeadline, "The program is already running !")                          \
    X(WindowNotificationAlreadyRunningMessage,                                                               \
      "Another ZELT is already working with the folder %1. Only one may use a folder at a time, "            \
      "so this start has been ended without changing anything.")                                             \
    X(WindowNotificationCannotStartHeadline, "The program cannot start !")                                   \
    X(WindowNotificationInstanceLockFailedMessage,                                                           \
      "The lock file %1, which keeps a second ZELT away from its folder, cannot be used "                    \
      "(%2). This start has been ended without changing anything.")                                          \
    X(WindowNotificationSettingsUnusableMessage,                                                             \
      "The settings database %1 cannot be used now (%2). It has been left untouched and this start "         \
      "has been ended. Start again once nothing else holds the file and the disk has room.")                 \
    X(WindowNotificationImportNotUtf8Headline, "The source file is not UTF-8 text !")                        \
    X(WindowNotificationImportNotUtf8Message,                                                                \
      "Line %1 of the source file is not UTF-8 text, so nothing has been imported. Please save the "         \
      "file as UTF-8 text and import it again.")                                                             \
    X(WindowNotificationFileInUseHeadline, "This file is in use by the program !")                           \
    X(WindowNotificationFileInUseMessage,                                                                    \
      "The file %1 is one of the files the program itself works with while it runs, so it cannot "           \
      "be chosen. Nothing has been read or written; please choose another file or folder.")                  \
    X(WindowNotificationFileChangeRefusedMessage,                                                            \
      "The file %1 is one of the files the program itself works with while it runs, so it has been neither " \
      "deleted, renamed nor moved.")                                                                         \
    X(WindowNotificationFolderInUseHeadline, "This folder holds files in use by the program !")              \
    X(WindowNotificationFolderChangeRefusedMessage,                                                          \
      "The folder %1 holds %2, one of the files the program itself works with while it runs, so the "        \
      "folder has been neither deleted, renamed nor moved.")                                                 \
    X(WindowNotificationFileNameInUseMessage,                                                                \
      "No file can take the name %1: it is one of the files the program itself works with while it runs. "   \
      "Nothing has been renamed or moved.")                                                                  \
    X(WindowNotificationLinkValidationHeadline, "Validation of hyperlinks")                                  \
    X(WindowNotificationNoLinksFoundMessage,                                                                 \
      "This task cannot be performed, because no hyperlinks where found.")                                   \
    X(WindowNotificationResumeMailingHeadline, "Resume / try failed deliveries again")                       \
    X(WindowNotificationAlreadyCompletedMailingMessage,                                                      \
      "This task cannot be performed, because the mailing has been already completed successfully.")         \
    X(WindowNotificationSearchHeadline, "Database search results")                                           \
    X(WindowNotificationNoRecordsFoundMessage, "Unfortunately, no matching records have been found.")        \
    /* Mailbox maintenance and backups (settings window) */                                                  \
    X(WindowCleanMailAccountHeadline, "Do you really want to clean up the mail account ?")                   \
    X(WindowCleanMailAccountMessage,                                                                         \
      "All messages will be removed from the inbox. Please note that this action cannot be undone.")         \
    X(WindowCleanInternalMailDBHeadline, "Do you really want to clean up the mail database ?")               \
    X(WindowCleanInternalMailDBMessage,                                                                      \
      "All outgoing replies to command mails will be deleted. Please note that this action cannot "          \
      "be undone.")                                                                                          \
    X(WindowConfirmRestoreBackupHeadline, "Do you want to restore the database backups ?")                   \
    X(WindowConfirmRestoreBackupMessage,                                                                     \
      "The currently active databases will get overwritten by the backup files, which will result "          \
      "in losing their contents.")                                                                           \
    X(WindowNotificationBackupIncompleteHeadline, "Backup files are incomplete !")                           \
    X(WindowNotificationBackupIncompleteMessage,                                                             \
      "The backup is partially incomplete. In order to ensure data integrity, this backup can't be "         \
      "used for restoring data.")                                                                            \
    X(WindowNotificationBackupRunningThreadsHeadline, "Running background tasks detected !")                 \
    X(WindowNotificationBackupRunningThreadsMessage,                                                         \
      "There are tasks running in the background, which require database access. Please quit these "         \
      "tasks first before restoring data from backups.")                                                     \
    X(WindowNotificationRestartSoftwareAfterBackupHeadline, "Backup successfully restored - restart now !")  \
    X(WindowNotificationRestartSoftwareAfterBackupMessage,                                                   \
      "In order to complete the backup procedure, the software must quit now. You can restart the "          \
      "software immediately.")                                                                               \
    X(WindowNotificationRestoreRefusedHeadline, "The backup cannot be restored now !")                       \
    X(WindowNotificationRestoreRefusedMessage,                                                               \
      "%1. Nothing has been changed: the databases are as they were.")                                       \
    X(WindowNotificationRestoreUnfinishedHeadline, "The backup could not be restored completely !")          \
    X(WindowNotificationRestoreUnfinishedMessage,                                                            \
      "%1. The software must quit now; its next start completes the restore before it opens the "            \
      "databases.")                                                                                          \
    X(WindowNotificationRestoreCannotFinishMessage,                                                          \
      "A restore of the databases was interrupted and cannot be completed now: %1. The database files "      \
      "have been left as they are and this start has been ended.")                                           \
    X(WindowNotificationRestoreCannotFinishAfterChangesMessage,                                              \
      "A restore of the databases was interrupted and cannot be completed now: %1. Before it stopped, this " \
      "start changed only this: %2 This start has been ended.")                                              \
    X(WindowNotificationBackupFailedHeadline, "The databases could not be backed up !")                      \
    X(WindowNotificationBackupFailedMessage,                                                                 \
      "No backup was made at this quit: %1. The earlier backups are unchanged; the next quit tries "         \
      "again.")                                                                                              \
    X(WindowQuestionFilesMadeAnewHeadline, "A database has been made anew and is empty !")                   \
    X(WindowQuestionFilesMadeAnewMessage,                                                                    \
      "%1\n\nGo on with the empty database? Choose \"Wait for a restore\" to restore a backup first: until " \
      "then this question comes again at each start.")                                                       \
    X(ButtonGoOnWithEmptyDatabase, "Go on with it empty")                                                    \
    X(ButtonWaitForRestore, "Wait for a restore")                                                            \
    X(WindowQuestionMadeAnewUnknownHeadline, "It cannot be told whether a database was made anew !")         \
    X(WindowQuestionMadeAnewUnknownMessage,                                                                  \
      "%1\n\nGo on with it as it is? Choose \"Wait\" to leave it waiting: the next start reads its mark "    \
      "again.")                                                                                              \
    X(ButtonGoOnWithDatabaseAsItIs, "Go on with it as it is")                                                \
    X(ButtonWait, "Wait")                                                                                    \
    X(WindowNotificationDatabaseReplacedHeadline, "A database file has been replaced !")                     \
    X(WindowNotificationDatabaseReplacedMessage,                                                             \
      "%1 has been replaced by another file (a copy put in its place) while the software was running. So "   \
      "that the copy stays whole, nothing more is written to it and this quit makes no backup: the "         \
      "software must quit now. Start it again to use the copied file.")                                      \
    X(WindowProgressBackup, "Backing up the databases. Please wait...")                                      \
    X(WindowProgressReadingBackups, "Reading the backups. Please wait...")                                   \
    X(WindowProgressRestore, "Restoring the databases. Please wait...")                                      \
    /* Form status, set with the status sign of a form */                                                    \
    X(StatusRedidazaFormInitial, "Set up your mailing...")                                                   \
    X(StatusRedidazaReadyToSend, "Ready to send...")                                                         \
    X(StatusNoRecordsAvailable, "There are no records available.")                                           \
    X(StatusSelectRecord, "Browse and search records or select an item from the list for editing.")          \
    X(StatusRequiredFieldMissing, "Mandatory field - please ensure to provide this information.")            \
    /* Saving, adding and deleting */                                                                        \
    X(StatusRecordUpdated, "Record successfully updated.")                                                   \
    X(StatusRecordUpdateFailed, "There occurred a database error while updating the record.")                \
    X(StatusKeyFieldAlreadyExists, "Cannot save, because a record with the same key field already exists.")  \
    X(StatusKeyFieldInvalidFormat, "The key field contains invalid chars; please use only A-Z, a-z, 0-9.")   \
    X(StatusKeyFieldInvalidFormatShort, "The key field contains invalid chars.")                             \
    X(StatusInvalidAddressFormat, "Invalid e-mail address format detected; please try again.")               \
    X(StatusAddingRecord, "Adding record to the database...")                                                \
    X(StatusRecordAdditionFailed, "There occurred a database error while adding the record.")                \
    X(StatusRecordDeleted, "Record successfully deleted.")                                                   \
    X(StatusRecordsDeleted, "Marked records successfully deleted.")                                          \
    X(StatusRecordsDeletedRunningKept, "Marked records successfully deleted; the running mailing was kept.") \
    X(StatusProfilesDeleted, "Marked profiles successfully deleted.")                                        \
    X(StatusTemplateAdded, "Saved as:")                                                                      \
    /* Tasks of the lists page */                                                                            \
    X(StatusListAllSubscriptionsRemoved, "All subscriptions for this list removed successfully.")            \
    X(StatusListAddedToAllProfiles, "All profiles are now successfully subscribed to this list.")            \
    X(StatusListDuplicated, "The mailing list has been duplicated successfully.")                            \
    X(StatusListMerged, "All subscriptions have been merged successfully to the target list.")               \
    X(PleaseEnterWholeNumber, "Please enter a whole number.")                                                \
    /* Please-wait notices */                                                                                \
    X(PleaseWaitDBAccess, "Accessing the database; please wait...")                                          \
    X(PleaseWaitDBAccessShort, "Saving template...")                                                         \
    /* Words that callers complete with a value */                                                           \
    X(StatusRecipientsSelected, "recipients selected.")                                                      \
    X(Status, "Status")                                                                                      \
    /* Running tasks, asked about when the application quits */                                              \
    X(ThreadRunningHeadline, "Do you really want to abort these running background tasks ?")                 \
    X(ThreadRunningMessage, "The following tasks are still active:")                                         \
    X(ThreadRunningRemoteManagement, "     * Remote management is running.")                                 \
    X(ThreadRunningRedidaza, "     * Mailing is currently sent.")                                            \
    X(ThreadRunningDataExchange, "     * Data exchange (import/export) in progress.")                        \
    /* Unsaved changes, asked about when the application quits */                                            \
    X(UnsavedActionsMessage, "The following actions may need your attention:")                               \
    X(UnsavedActionMailing, "     * Mailing is waiting to be sent.")                                         \
    X(UnsavedActionUserProfiles, "     * Unsaved user profile.")                                             \
    X(UnsavedActionLists, "     * Unsaved mailing list record.")                                             \
    X(UnsavedActionLanguages, "     * Unsaved language record.")                                             \
    X(UnsavedActionTemplates, "     * Unsaved template record.")                                             \
    X(UnsavedActionScheduler, "     * Unsaved scheduler changes.")                                           \
    /* Headings and closing line of the two statistics texts of the start page */                            \
    X(OverallStatsUserProfilesOverview, "Information about managed user profiles:")                          \
    X(OverallStatsListsLanguagesOverview, "Information about available mailing lists and languages:")        \
    X(OverallStatsSubscriptionsOverview, "Information about list subscriptions:")                            \
    X(OverallStatsRemoteManagementOverview, "Information about the remote management feature:")              \
    X(OverallStatsLastUpdate, "Last update")                                                                 \
    /* Profile counts (first statistics text) */                                                             \
    X(OverallStatsTotalProfile, "total profile is stored in database...")                                    \
    X(OverallStatsTotalProfiles, "total profiles are stored in database...")                                 \
    X(OverallStatsActiveProfile, "active profile")                                                           \
    X(OverallStatsActiveProfiles, "active profiles")                                                         \
    X(OverallStatsOtherProfile, "disabled/blocked profile")                                                  \
    X(OverallStatsOtherProfiles, "disabled/blocked profiles")                                                \
    X(OverallStatsOfTotalProfiles, "of total profiles")                                                      \
    X(OverallStatsNewProfileSince30Days, "new profile has been added during the last 30 days.")              \
    X(OverallStatsNewProfilesSince30Days, "new profiles have been added during the last 30 days.")           \
    X(OverallStatsUpdatedProfileSince30Days, "profile has been updated during the last 30 days.")            \
    X(OverallStatsUpdatedProfilesSince30Days, "profiles have been updated during the last 30 days.")         \
    /* Lists and languages (first statistics text) */                                                        \
    X(OverallStatsTotalMailingList, "mailing list")                                                          \
    X(OverallStatsTotalMailingLists, "mailing lists")                                                        \
    X(OverallStatsInternalLists, "configured for internal use")                                              \
    X(OverallStatsLanguage, "language:")                                                                     \
    X(OverallStatsLanguages, "languages:")                                                                   \
    X(OverallStatsDefaultLanguage, "set as default language.")                                               \
    /* Subscriptions (second statistics text) */                                                             \
    X(OverallStatsTotalSubscription, "total mailing list entry...")                                          \
    X(OverallStatsTotalSubscriptions, "total mailing list entries...")                                       \
    X(OverallStatsSubscription, "subscription")                                                              \
    X(OverallStatsSubscriptions, "subscriptions")                                                            \
    X(OverallStatsSubscriptionsForEachProfile, "subscriptions for each user profile")                        \
    X(OverallStatsOptInWaiters, "waiting for opt-in")                                                        \
    X(OverallStatsOptOutWaiters, "waiting for opt-out")                                                      \
    /* Activity line of the start page */                                                                    \
    X(OverallStatsReadyToUse, "Ready to use.")                                                               \
    X(OverallStatsActiveThreads, "These background tasks are currently running:")                            \
    X(OverallStatsActiveThreadsMailing, "Sending a mailing")                                                 \
    X(OverallStatsActiveThreadsRemoteManagement, "Remote management")                                        \
    X(OverallStatsActiveThreadsDataExchange, "Data exchange (import/export)")                                \
    /* Record statistics templates */                                                                        \
    X(ListStatisticsTemplate, "3 members: 2 subscribers, 1 opt-in, 0 opt-out")                               \
    X(ArchiveStatisticsTemplate, "Status: 1 | 2 recipients (3 % sent)")                                      \
    X(ArchiveStatisticsRefused, "| refused:")                                                                \
    X(LanguageStatisticsTemplate, "1 profiles with this language preset (50 % of total profiles).")          \
    /* Subscriber profiles (fields, status words, subscription states) */                                    \
    X(EMailAddress, "E-mail address")                                                                        \
    X(Salutation, "Salutation")                                                                              \
    X(FirstName, "First name")                                                                               \
    X(LastName, "Last name")                                                                                 \
    X(CustomField1, "Custom field 1")                                                                        \
    X(CustomField2, "Custom field 2")                                                                        \
    X(CustomField3, "Custom field 3")                                                                        \
    X(CustomField4, "Custom field 4")                                                                        \
    X(CustomField5, "Custom field 5")                                                                        \
    X(CustomField6, "Custom field 6")                                                                        \
    X(SubscribedLists, "Subscribed lists")                                                                   \
    X(Language, "Language")                                                                                  \
    X(Deliverability, "Deliverability")                                                                      \
    X(UserProfilestatus, "Profile status")                                                                   \
    X(UserProfileStatusActive, "Active")                                                                     \
    X(UserProfileStatusDisabled, "Disabled")                                                                 \
    X(UserProfileStatusBlocked, "Blocked")                                                                   \
    X(OptIn, "Opt-In")                                                                                       \
    X(OptOut, "Opt-Out")                                                                                     \
    X(ProfilesModified, "Marked profiles successfully modified.")                                            \
    /* Mailing lists */                                                                                      \
    X(ListLabel, "List label")                                                                               \
    X(ShortDescription, "Short description")                                                                 \
    X(InternalList, "Use as internal list")                                                                  \
    X(InternalListComment, "Disable remote management by using the software's mail account.")                \
    X(RemoteManagementListOptions, "Remote management mailing list options")                                 \
    X(ListOptionSendWelcome, "Send \"Welcome\" mail")                                                        \
    X(ListOptionSendGoodbye, "Send \"Goodbye\" mail")                                                        \
    X(ListOptionRequireOptOut, "Require opt-out to unsubscribe from this list")                              \
    /* Format notes under key fields */                                                                      \
    X(AllowedCharsAZaz09, "Allowed chars: A-Z, a-z, 0-9")                                                    \
    X(AllowedCharsAZaz09Others1, "Allowed chars: A-Z, a-z, 0-9, .-_")                                        \
    /* Languages and their five system mails */                                                              \
    X(LanguageLabel, "Language label")                                                                       \
    X(DefaultLanguage, "(default language)")                                                                 \
    X(TabOptInConfirmationMail, "Opt-in confirmation")                                                       \
    X(TabWelcomeMail, "\"Welcome\" mail")                                                                    \
    X(TabOptOutConfirmationMail, "Opt-out confirmation")                                                     \
    X(TabGoodbyeMail, "\"Goodbye\" mail")                                                                    \
    X(TabErrorNotification, "Error notification")                                                            \
    X(OptInConfirmationSubject, "Opt-in confirmation mail subject")                                          \
    X(OptInConfirmationMailBody, "Opt-in confirmation mail message body")                                    \
    X(WelcomeMailSubject, "\"Welcome\" mail subject")                                                        \
    X(WelcomeMailBody, "\"Welcome\" mail message body")                                                      \
    X(OptOutConfirmationSubject, "Opt-out confirmation mail subject")                                        \
    X(OptOutConfirmationMailBody, "Opt-out confirmation mail message body")                                  \
    X(GoodbyeMailSubject, "\"Goodbye\" mail subject")                                                        \
    X(GoodbyeMailBody, "\"Goodbye\" mail message body")                                                      \
    X(ErrorNotificationSubject, "Error notification mail subject")                                           \
    X(ErrorNotificationBody, "Error notification mail message body")                                         \
    /* Mailing editors */                                                                                    \
    X(Subject, "Subject")                                                                                    \
    X(UseTemplate, "Use template")                                                                           \
    X(TemplateLabel, "Template label")                                                                       \
    X(DefaultSubject, "Default subject line")                                                                \
    X(TabMailBodies1, "Mail body (text format)")                                                             \
    X(TabMailBodies2, "Mail body (HTML format)")                                                             \
    X(Attachments, "Attachments")                                                                            \
    X(LayoutHTML, "HTML layout options")                                                                     \
    X(Insert, "Insert:")                                                                                     \
    X(Colours, "Colours")                                                                                    \
    X(Fonts, "Fonts")                                                                                        \
    X(IfThenElseConditionsTool, "If/Then/Else Statement")                                                    \
    /* Tasks and their results */                                                                            \
    X(SaveMailingAsTemplate, "Save as template")                                                             \
    X(ValidateLinks, "Validate links...")                                                                    \
    X(SendPreview, "Send preview to administrator")                                                          \
    X(SendPreviewActiveTab, "Send preview (of active tab) to administrator")                                 \
    X(AttachmentsExported, "Attachments have been exported successfully.")                                   \
    X(AttachmentsNotExported, "These attachments could not be exported: ")                                   \
    /* Link checks */                                                                                        \
    X(ValidatingLinks, "Validating links. Please be patient...")                                             \
    X(TaskCompleted, "The task has been successfully completed.")                                            \
    X(ServerNotRespondingNetworkDown,                                                                        \
      "The target server is not responding or your network connection is down.")                             \
    /* HTML body tools */                                                                                    \
    X(HTMLFileNotImportedHeadline, "The HTML file could not be imported !")                                  \
    X(HTMLFileCannotBeOpened, "The file could not be opened for reading.")                                   \
    X(HTMLFileCannotBeRead, "The file could not be read completely.")                                        \
    X(HTMLFileTooLarge, "The file is larger than 10 MB.")                                                    \
    X(HTMLFileIsFolder, "This is a folder, not a file.")                                                     \
    X(HTMLFileGone, "The file does not exist any more.")                                                     \
    X(HTMLTooManyElementsHeadline, "The table or list is too large !")                                       \
    X(HTMLTooManyElementsMessage,                                                                            \
      "A table can hold at most 10,000 cells and a list at most 10,000 items. Nothing has been "             \
      "inserted.")                                                                                           \
    /* Archived mailings and their recipients */                                                             \
    X(RedidazAtatusOK, "Completed")                                                                          \
    X(RedidazAtatusRunning, "Running")                                                                       \
    X(RedidazAtatusPaused, "Paused")                                                                         \
    X(Scheduler, "scheduler")                                                                                \
    X(RecipientsList, "List of Recipients")                                                                  \
    /* Scheduled mailings */                                                                                 \
    X(Template, "Template")                                                                                  \
    X(MailingList, "Mailing list")                                                                           \
    X(AbsoluteDate, "Absolute date:")                                                                        \
    X(RelativeDate, "Relative date:")                                                                        \
    X(DaysAfterSubscription, "days after subscription")                                                      \
    X(DayAfterSubscription, "day after subscription")                                                        \
    X(SchedulerEnabled, "The scheduler is enabled.")                                                         \
    X(SchedulerDisabled, "The scheduler is disabled.")                                                       \
    X(SchedulerRemoteManagementWarningMessage,                                                               \
      "The scheduled mailing feature requires remote management to be enabled and set for "                  \
      "background execution. Also consider that the software needs to run in order to send "                 \
      "scheduled mailings.")                                                                                 \
    /* Remote management */                                                                                  \
    X(RemoteManagementEnabled, "Remote management is enabled")                                               \
    X(RemoteManagementDisabled, "Remote management is disabled")                                             \
    X(RunsAutomaticallyEvery, "runs automatically every")                                                    \
    X(Minutes, "minutes")                                                                                    \
    X(RemoteManagementManualExecutionOnly, "manual execution only")                                          \
    X(ReturnedMails, "returned mails")                                                                       \
    X(UnknownCommandMails, "mails of unknown type")                                                          \
    X(SecurityAlerts, "security alerts")

namespace SayProject {
// Expands every row into QString Name(const QString &language = QString()); with no body and
// without the English text. Escapes inside the defaults survive into the returned text: \n\n in
// the two made-anew questions gives a blank line between the %1 part and the question, and \"
// gives a literal quote. The same English text under two names, such as "Are you sure ?" here and
// in SayConfiguration, stays two entries because the owner and key differ. Names must be unique
// within this list, because a repeated default argument in one scope is a compile error. A row
// after SecurityAlerts needs a backslash added to that row.
ZELT_TEXTS_DECLARE(ZELT_SAYPROJECT_TEXTS)
} // namespace SayProject
