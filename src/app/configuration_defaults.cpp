/*
 * Builds the built-in configuration defaults as a key-to-value map and lists every configuration
 * key the program knows. BuildConfiguration gives each default setting its value: empty text for
 * addresses, names and credentials, numbers for methods, priority and intervals, and text for the
 * two ports. KnownConfigurationKeys takes those keys and adds the keys that have no built-in
 * value, two of them named by the mail library's constants.
 */
#include "app/configuration_defaults.h"

#include "mail/confirmation_token.h"
#include "mail/message.h"

namespace App {

// Returns a new map on each call. Ports are stored as text ("110", "25") while connection methods,
// priority and intervals are integers, so a reader must take each key in its own type.
QVariantMap BuildConfiguration()
{
    // One empty QString serves every blank entry.
    const QString empty;
    return {
        {QStringLiteral("SystemMailAccountAddress"), empty},
        {QStringLiteral("POPServerAddress"), empty},
        {QStringLiteral("POPUserName"), empty},
        {QStringLiteral("POPPassword"), empty},
        {QStringLiteral("POPConnectionMethod"), 0},
        {QStringLiteral("POPPort"), QStringLiteral("110")},
        {QStringLiteral("POPAuthenticationType"), 0},
        {QStringLiteral("SMTPServerAddress"), empty},
        {QStringLiteral("SMTPUserName"), empty},
        {QStringLiteral("SMTPPassword"), empty},
        {QStringLiteral("SMTPConnectionMethod"), 0},
        {QStringLiteral("SMTPPort"), QStringLiteral("25")},
        {QStringLiteral("MailFromAddress"), empty},
        {QStringLiteral("MailOrganization"), empty},
        {QStringLiteral("MailPriority"), 1},
        {QStringLiteral("UsersCustomField1"), empty},
        {QStringLiteral("UsersCustomField2"), empty},
        {QStringLiteral("UsersCustomField3"), empty},
        {QStringLiteral("UsersCustomField4"), empty},
        {QStringLiteral("UsersCustomField5"), empty},
        {QStringLiteral("UsersCustomField6"), empty},
        {QStringLiteral("AdminEMailAddress"), empty},
        {QStringLiteral("RemoteManagementStatus"), false},
        {QStringLiteral("RemoteManagementRunAtStartup"), true},
        {QStringLiteral("RemoteManagementRunAtIntervals"), false},
        {QStringLiteral("RemoteManagementInterval"), 108000},
        {QStringLiteral("DeclinedMailDomains"), empty},
        {QStringLiteral("RemoteListActionAuthenticationPeriod"), 1},
        {QStringLiteral("KeepUsersWithoutSubscriptions"), true},
        {QStringLiteral("DeleteUnreliableUsers"), false},
        {QStringLiteral("SafeErrorMessagesOnly"), true},
        {QStringLiteral("ForwardAllMails"), false},
        {QStringLiteral("CopiesOfCommandMailRepliesRecipient"), empty},
        {QStringLiteral("ScheduledRedidazaStatus"), false},
        {QStringLiteral("UpdateAutoSearch"), false},
        {QStringLiteral("DatabaseBackupInterval"), 2},
        {QStringLiteral("MailArchiveCleanup"), 2},
    };
}

QStringList KnownConfigurationKeys()
{
    // The keys come sorted, as QVariantMap orders them; the five appended below have no entry in
    // BuildConfiguration and follow unsorted at the end.
    QStringList keys = BuildConfiguration().keys();
    keys << QStringLiteral("AppInitialExecutionDate") << QStringLiteral("LastUpdateSearchDate")
         << QStringLiteral("LastDatabaseBackup") << QLatin1StringView(zelt::mail::kConfirmationTokenSecretKey)
         << QLatin1StringView(zelt::mail::kMailerWebDomainKey);
    return keys;
}

} // namespace App
