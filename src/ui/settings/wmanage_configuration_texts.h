/*
 * Declares the text tables of the settings window and its add-domain sheet as X-macros, each row a
 * getter name and its English default, and expands them into getter declarations and the
 * static-member macros below; the .cpp expands the same rows into getter definitions and
 * settingsWindowTexts entries. Because the lookup key is built from the name, renaming a row
 * changes its key. Names must be unique within a table, as each becomes a function in one
 * namespace, while English defaults may repeat, as SayLTFPOPServerAddress and
 * SayLTFSMTPServerAddress do, and still be translated apart.
 */
#pragma once

#include "texts/localized.h"

#include <QList>

// The settings window's own texts: tab titles, section headings, field labels, check-box captions,
// pop-up rows, the idle captions of the tool buttons, the progress and result texts of the mail tools
// and the backup texts. Each is looked up as "WManageConfiguration.<Name>" in the current language, its
// English default otherwise; the getters are free functions in zelt::ui::settings_texts::window, carried
// by WManageConfiguration as static members too. Adding a text is one row here.
#define ZELT_WMANAGECONFIGURATION_TEXTS(X)                                                                   \
    X(SayTab1, "Server Settings")                                                                            \
    X(SayTab2, "Appearance")                                                                                 \
    X(SayTab3, "Remote Management")                                                                          \
    X(SayLTab1Section1, "General")                                                                           \
    X(SayLTab1Section2, "Incoming Mail Server")                                                              \
    X(SayLTab1Section3, "Outgoing Mail Server")                                                              \
    X(SayLTab2Section1, "Appearance of Outgoing Mails")                                                      \
    X(SayLTab2Section2, "User Profiles - Custom Field Labels")                                               \
    X(SayLTab2Section3, "Administrator")                                                                     \
    X(SayLTab3Section1, "General Behaviour")                                                                 \
    X(SayLTab3Section2, "User Profiles Management")                                                          \
    X(SayLTab3Section3, "Scheduled Redidaza")                                                                \
    X(SayLTab0Section2, "Backup, Data Management and Restore")                                               \
    X(SayLTab0Section3, "Restore Databases From Available Backups")                                          \
    X(SayLTFSystemMailAccountAddress, "E-mail address of the software's mail account")                       \
    X(SayLTFPOPServerAddress, "Mail server address")                                                         \
    X(SayLTFSMTPServerAddress, "Mail server address")                                                        \
    X(SayLPOPConnection, "Connection method / Port")                                                         \
    X(SayLSMTPConnection, "Connection method / Port")                                                        \
    X(SayLTFPOPUserName, "User name")                                                                        \
    X(SayLTFSMTPUserName, "User name")                                                                       \
    X(SayLPOPAuthentication, "Authentication type and password")                                             \
    X(SayLTFSMTPPassword, "Password")                                                                        \
    X(SayBBCheckConnectionPOP, "Check incoming mail server communication...")                                \
    X(SayBBCheckConnectionSMTP, "Check outgoing mail server communication...")                               \
    X(SayNormal, "Normal")                                                                                   \
    X(SaySecure, "Secure (SSL)")                                                                             \
    X(SayAPOP, "APOP")                                                                                       \
    X(SayLTFMailFromAddress, "Sender address")                                                               \
    X(SayLTFMailOrganization, "Organization")                                                                \
    X(SayLPMMailPriority, "Message priority")                                                                \
    X(SayPriorityLow, "Low priority")                                                                        \
    X(SayPriorityNormal, "Normal priority")                                                                  \
    X(SayPriorityHigh, "High priority")                                                                      \
    X(SayLTFUsersCustomField1, "Custom field 1")                                                             \
    X(SayLTFUsersCustomField2, "Custom field 2")                                                             \
    X(SayLTFUsersCustomField3, "Custom field 3")                                                             \
    X(SayLTFUsersCustomField4, "Custom field 4")                                                             \
    X(SayLTFUsersCustomField5, "Custom field 5")                                                             \
    X(SayLTFUsersCustomField6, "Custom field 6")                                                             \
    X(SayLTFAdminEMailAddress, "Administrator e-mail address")                                               \
    X(SayCBRemoteManagementStatus, "Enable the remote management feature to let users handle their "         \
                                   "subscriptions")                                                          \
    X(SayCBRemoteManagementRunAtStartup, "Run remote management automatically at application launch")        \
    X(SayCBRemotemanagementRunAtIntervals, "Run remote management in the background, every")                 \
    X(Say10Minutes, "10 minutes")                                                                            \
    X(Say20Minutes, "20 minutes")                                                                            \
    X(Say30Minutes, "30 minutes")                                                                            \
    X(Say40Minutes, "40 minutes")                                                                            \
    X(Say50Minutes, "50 minutes")                                                                            \
    X(Say60Minutes, "60 minutes")                                                                            \
    X(SayBBCleanMailAccount, "Clean up the software's mail account...")                                      \
    X(SayBBCleanCommandMailDatabase, "Clean up the internal outgoing mail database...")                      \
    X(SayLBDeclinedMailDomains, "Blocked domain list")                                                       \
    X(SayLPMRemoteListActionAuthenticationPeriod, "Validity of command mails")                               \
    X(Say3Days, "3 days")                                                                                    \
    X(SayCBKeepUsersWithoutSubscriptions, "Keep users without subscriptions")                                \
    X(SayCBDeleteUnreliableUsers, "Delete unreliable user profiles")                                         \
    X(SayCBSafeErrorMessagesOnly, "Send safe error messages only")                                           \
    X(SayCBSendCopiesOfCommandMailReplies, "Forwarding copies of all command mail replies")                  \
    X(SayCBSchedulerStatus, "Enable the scheduler to send time controlled mailings")                         \
    X(SayLPMDatabaseBackupInterval, "Database backup interval")                                              \
    X(SayDisableBackups, "Never (backup disabled)")                                                          \
    X(Say1Day, "1 day")                                                                                      \
    X(Say7Days, "7 days")                                                                                    \
    X(Say14Days, "14 days")                                                                                  \
    X(Say30Days, "30 days")                                                                                  \
    X(SayLPMMailArchiveCleanup, "Mail archive cleanup interval")                                             \
    X(SayDisableCleanup, "Never (cleanup disabled)")                                                         \
    X(Say90Days, "90 days")                                                                                  \
    X(Say180Days, "180 days")                                                                                \
    X(Say365Days, "365 days")                                                                                \
    X(SayLastBackupDate, "Last backup:")                                                                     \
    X(SayNoBackupFound, "No backup found")                                                                   \
    X(SayRestoreBackup, "Backup from")                                                                       \
    X(SayServerConnectionOK, "Connection SUCCESSFUL ! :-)")                                                  \
    X(SayServerConnectionFailed, "Connection FAILED... please check your settings !")                        \
    X(SayServerConnectedSendingMail, "Connection established; sending test mail...")                         \
    X(SayServerMailSentOK, "Mail has been sent...")                                                          \
    X(SayServerConnecting, "Connecting to the mail server...")                                               \
    X(SayServerConnectedCleaningInbox, "Connection established; removing message")                           \
    X(SayMailAccountCleanedUp, "The mail account has been cleaned up")                                       \
    X(SayInboxNoMessages, "The inbox is already empty (no mails found).")                                    \
    X(SayMessage, "message")                                                                                 \
    X(SayMessages, "messages")                                                                               \
    X(SayDatabaseCleanedUp, "The internal mail has been cleaned up")                                         \
    X(SayDatabaseNoRecords, "The internal mail database doesn't contain any records.")                       \
    X(SayRecord, "record")                                                                                   \
    X(SayRecords, "records")

// The add-domain sheet's texts, looked up as "WConfigAddDomain.<Name>"; the getters are free functions in
// zelt::ui::settings_texts::add_domain_sheet, carried by WConfigAddDomain as static members too.
#define ZELT_WCONFIGADDDOMAIN_TEXTS(X)                                                                       \
    X(SayHeadline, "Provide a (partial) domain name being declined...")                                      \
    X(SaySTRecordLabel, "Domain or string")                                                                  \
    X(SayBBAddEntry, "Add entry")

namespace zelt::ui::settings_texts {
namespace window {
// Applies the included declaration macro to each window row. The definitions in
// wmanage_configuration_texts.cpp are generated from the same table into this same namespace with
// the signature QString Name(const QString &), so declarations and definitions stay in step
// without being listed twice.
ZELT_WMANAGECONFIGURATION_TEXTS(ZELT_TEXT_GETTER_DECLARATION)
} // namespace window
namespace add_domain_sheet {
// The same is done for the sheet's three rows, kept in their own namespace so that names such as
// SayHeadline cannot clash with the window's.
ZELT_WCONFIGADDDOMAIN_TEXTS(ZELT_TEXT_GETTER_DECLARATION)
} // namespace add_domain_sheet
} // namespace zelt::ui::settings_texts

// The static members of the two windows that hand each getter on.
#define ZELT_WMANAGECONFIGURATION_TEXT_MEMBER(Name, English)                                                 \
    static QString Name(const QString &language = QString())                                                 \
    {                                                                                                        \
        return zelt::ui::settings_texts::window::Name(language);                                            \
    }
// Like the window's macro above, this must be expanded inside a class body, where static lets each
// getter be called without an instance. The call is fully qualified because inside the class an
// unqualified Name would find the member itself. The defaulted language lets callers write
// WConfigAddDomain::SayHeadline(), which passes an empty QString on.
#define ZELT_WCONFIGADDDOMAIN_TEXT_MEMBER(Name, English)                                                     \
    static QString Name(const QString &language = QString())                                                 \
    {                                                                                                        \
        return zelt::ui::settings_texts::add_domain_sheet::Name(language);                                  \
    }

namespace zelt::ui {

// Every text of the settings window and of its add-domain sheet, in table order.
QList<zelt::texts::TextEntry> settingsWindowTexts();

} // namespace zelt::ui
