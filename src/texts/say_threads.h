/*
 * Holds the SayThreads text table: one X-macro row per constant, giving its name and English
 * default, grouped by the engine that shows it. The header expands the table into declarations.
 * shared_texts.cpp expands the same table twice: into the TextEntry rows of sharedTexts(), in row
 * order, and into getters. Each getter passes owner "SayThreads", key "SayThreads.<Name>" and the
 * English text to lookup. A row added here is therefore declared, defined and listed at once, and
 * no other file needs editing.
 */
#pragma once

#include "texts/localized.h"

// What the background engines (data exchange, mailing delivery, remote management) show while they
// work and when they end. A text that an engine completes with a value ends before the value: the
// engine appends the blank and the value itself; a text that holds the value elsewhere marks its place
// with %1. Adding a constant is one row here.
#define ZELT_SAYTHREADS_TEXTS(X)                                                                       \
    /* Data exchange (import and export of subscriber data) */                                         \
    X(CreateExportTarget, "Please specify the destination file used for data export.")                 \
    X(ExportRunning, "I'm exporting user profiles. Please be patient till this task is finished...")   \
    X(InfoExportFormat, "Output format used for export:")                                              \
    X(InfoExportNothingFound, "No profiles found that match the export criteria.")                     \
    X(InfoExportTargetFile, "Target file for data export:")                                            \
    X(InfoExportTaskCompleted,                                                                         \
      "Task successfully completed; found profiles have been saved to the target file.")               \
    X(InfoExportTotalProfiles, "Total number of exported profiles:")                                   \
    X(InfoImportExistingProfilesWithoutSubscriptions,                                                  \
      "     ...already existing profiles, but not subscribed to the selected list:")                   \
    X(InfoImportNewProfiles, "     ...new profiles:")                                                  \
    X(InfoImportLinesWithExtraFields,                                                                  \
      "Lines with more than ten fields (the fields after the tenth were not taken):")                  \
    X(InfoImportDatabaseAlreadyUpToDate, "The database is already up to date.")                        \
    X(InfoImportSourceFile, "Source file used for data import:")                                       \
    X(InfoImportTaskCompleted, "Task successfully completed; database has been updated.")              \
    X(InfoImportTestRun, "Test run - no changes to the database have been made.")                      \
    X(OpenImportFile, "Please specify the source file for being imported.")                            \
    X(InfoImportTotalAddresses, "Total number of e-mail addresses found in source file:")              \
    X(StatusComparing, "I'm comparing found data with existing profiles. Please be patient...")        \
    X(StatusScanning, "I'm scanning the source file for data. Please be patient...")                   \
    X(StatusFormatCheck,                                                                               \
      "I'm ensuring that the source file uses a valid data format. Please be patient...")              \
    X(StatusImport,                                                                                    \
      "I'm importing the found information into the database. This may take some time, please be "     \
      "patient...")                                                                                    \
    X(InfoImportInvalidFormat,                                                                         \
      "The source file's data format does not match the chosen scheme. I can't understand it.")        \
    X(InfoImportNoDataFound, "No valid data found in the source file.")                                \
    X(InfoFileAccessFailed, "Sorry, this file could not be opened, read or written:")                  \
    /* Mailing delivery */                                                                             \
    X(StatusInitializeMailing, "I'm preparing the mailing. Please be patient...")                      \
    X(StatusSendingMails, "I'm processing the mailing. Please be patient...")                          \
    X(InfoMailing, "Mailing:")                                                                         \
    X(InfoMailingRecipientsTotal, "Total number of recipients:")                                       \
    X(InfoElapsedTime, "Elapsed time:")                                                                \
    X(InfoRedidazAuccessfullySentMessages, "     ...successfully sent messages:")                      \
    X(InfoMailingFailedMessages, "     ...failed delivery attempts:")                                  \
    X(InfoMailingTaskCompleted, "Task successfully completed; the mailing has been delivered.")        \
    X(InfoMailingPreviewTaskCompleted, "Task successfully completed; the preview mail has been sent.") \
    X(InfoMailingNotDelivered,                                                                         \
      "The mailing could not be delivered: the mail server refused every recipient.")                  \
    X(InfoMailingPreviewNotDelivered,                                                                  \
      "The preview mail could not be sent: the mail server refused it.")                               \
    X(InfoMailingPartlyDelivered, "The mailing has been delivered to")                                 \
    X(InfoMailingPartlyRefused, "recipient(s); the mail server refused")                               \
    X(InfoMailingRefusedCanBeResumed,                                                                  \
      "recipient(s). The refused recipients can be sent again with \"Resume / try failed deliveries "  \
      "again\" on the Mail Archive page.")                                                             \
    X(InfoMailServerLastRefusal, "Last refusal of the mail server:")                                   \
    /* %1: the number of recipients */                                                                 \
    X(InfoMailingRecipientsLeftOut,                                                                    \
      "%1 recipient(s) were left out because they are no longer subscribed.")                          \
    /* Remote management */                                                                            \
    X(InfoRemoteManagementTaskCompleted, "Remote management successfully completed.")                  \
    X(StatusRemoteManagementStep1, "I'm processing incomming command mails. Please be patient...")     \
    X(StatusRemoteManagementStep2, "I'm preparing pending scheduled mailings. Please be patient...")   \
    X(StatusSendingCommandMailReplies, "I'm sending command mail replies. Please be patient...")       \
    X(StatusSendingScheduledRedidaza, "I'm processing scheduled mailings. Please be patient...")       \
    X(InfoRemoteManagementCurrentlyProcessingCommandMail, "Processing command mail")                   \
    X(InfoRemoteManagementCurrentlySendingCommandMail, "Sending replies to command mails:")            \
    X(InfoRemoteManagementPreparingScheduledRedidaza, "I'm searching for scheduled mailings to send.") \
    X(InfoRemoteManagementRequestingSubscriptions, "     ...mailing list subscription requests:")      \
    X(InfoRemoteManagementRetrievingMails, "I'm retrieving incoming command mails.")                   \
    X(InfoRemoteManagementRequestingRemovals, "     ...mailing list removal requests:")                \
    X(InfoRemoteManagementOptConfirmations,                                                            \
      "     ...received replies to \"opt\" confirmation requests:")                                    \
    X(InfoRemoteManagementExpiredMessages, "     ...messages removed due to expiration:")              \
    X(InfoRemoteManagementFailedActions, "     ...failed actions:")                                    \
    X(InfoRemoteManagementInboxEmpty, "No new command mails have been arrived since last execution.")  \
    X(ErrorRemoteManagementNoSuchMailingList, "There is no mailing list available with this label.")   \
    X(ErrorRemoteManagementUnknownMail, "The requested command could not be understood.")              \
    X(ErrorRemoteManagementIllogicalAction,                                                            \
      "The requested command would execute an illogical action.")                                      \
    X(ErrorRemoteManagementNoSuchUserProfile,                                                          \
      "There is no user profile available for this e-mail address.")                                   \
    X(InfoRemoteManagementAllCommandMailsProcessed, "All command mails have been processed.")          \
    X(InfoRemoteManagementNoScheduledRedidaza,                                                         \
      "Searching for scheduled mailings complete... no due mailings found for today.")                 \
    X(InfoRemoteManagementScheduledRedidazaDisabled,                                                   \
      "Skipped searching for scheduled mailings (feature is disabled).")                               \
    X(InfoScheduledRedidazaSent, "scheduled mailings processed")                                       \
    X(InfoScheduledRedidazAent, "scheduled mailing processed")                                         \
    X(InfoRemoteManagementAllCommandMailRepliesSent, "All replies to command mails have been sent.")   \
    X(InfoRemoteManagementCommandMailRepliesRefused,                                                   \
      "The mail server refused some replies to command mails; they stay queued for the next run.")     \
    X(InfoRemoteManagementNoCommandMailReplyDelivered,                                                 \
      "The replies to command mails could not be delivered: the mail server refused every one.")       \
    /* Common to the engines */                                                                        \
    X(UserRequestedCancellation, "This task has been cancelled upon your request.")                    \
    X(StatusReady, "The task has been successfully completed.")                                        \
    X(StatusCompletedWithRefusals,                                                                     \
      "The task has been completed, but the mail server refused some messages.")                       \
    X(InfoDatabaseError, "Unfortunately the task could not be completed due to a database error.")     \
    X(StatusFailed, "Sorry, the task could not be completed successfully.")                            \
    X(InfoSocketError,                                                                                 \
      "A network error occurred. Please check your network connection and mail server settings.")

namespace SayThreads {
// Expands the table inside this namespace, so each row becomes SayThreads::<Name>. Its body comes
// from ZELT_SAYTHREADS_GETTER in shared_texts.cpp, which expands the same table. Renaming a row
// changes its key "SayThreads.<Name>", and a translation file matches on that key, so a renamed
// row loses its existing translation and shows English.
ZELT_TEXTS_DECLARE(ZELT_SAYTHREADS_TEXTS)
} // namespace SayThreads
