#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The rules that join the shared texts with values: the quit questions, status and count lines, the
// start page's statistics and activity line, the record statistics templates, status words, pop-up and
// menu entries, date rules and the remote-management sentences. Every function reads the texts anew in
// the current language, so a translation changes the pieces and never the rules. Lines are joined by
// the platform line end "\n"; counts are written as decimal integers.
//
// A menu or pop-up entry carries what it stands for beside its text: callers keep that in the item's
// data and never compare a shown text with a constant to learn what the user chose.
namespace zelt::texts {

// Singular for exactly 1, plural for every other value (0 included).
QString singularOrPlural(qint64 value, const QString &singular, const QString &plural);

// ---- Quit questions ----

// The engines that are at work.
struct RunningEngines
{
    bool remoteManagement = false;
    bool mailing = false;
    bool dataExchange = false;
};

// The pages whose forms hold unsaved edits (the "UnsavedActionsTab..." flags of the main window).
struct UnsavedPages
{
    bool mailing = false;
    bool userProfiles = false;
    bool lists = false;
    bool languages = false;
    bool templates = false;
    bool scheduler = false;
};

// One question of the quit sequence for the generic two-button dialogue.
struct QuitQuestion
{
    bool ask = false; // false: nothing to ask about, the question is skipped
    QString headline;
    QString message;        // the first line and one item line per entry, each ended by a line end
    QString goAheadCaption; // button 1: quitting goes on
    QString abandonCaption; // button 2: quitting is abandoned
};

// The question about running engines: items in the order remote management, mailing, data exchange.
QuitQuestion runningTasksQuestion(const RunningEngines &running);
// The question about unsaved page forms: items in the order mailing, profiles, lists, languages,
// templates, scheduler.
QuitQuestion unsavedChangesQuestion(const UnsavedPages &unsaved);

// ---- Status and count lines ----

// "Saved as:", a blank and the new template's label.
QString templateSavedLine(const QString &templateLabel);
// The number of recipients, a blank and "recipients selected."; 0 before the first count.
QString recipientCountLine(qint64 recipients);

// The three recipient groups of an archived mailing.
enum class RecipientGroup
{
    Succeeded,
    Pending,
    Failed,
};

// The status word of a group: "Okay", "Pending" or "Error".
QString recipientStatusWord(RecipientGroup group);
// "List of Recipients | Status: " and the group's status word.
QString recipientGroupHeading(RecipientGroup group);

// ---- Notices ----

// The message of the notice refusing a chosen path that is one of the program's own files in use, naming
// that file (in the platform's notation).
QString fileInUseMessage(const QString &file);

// A reason put at the start of a sentence of a notice: its first letter in upper case.
QString sentenceStart(const QString &reason);

// ---- Start page ----

// The values of the first statistics text (profiles, lists and languages).
struct ProfilesListsLanguagesCounts
{
    qint64 profiles = 0;        // stored profiles
    qint64 activeProfiles = 0;  // profiles with status "OK"
    qint64 newProfiles = 0;     // added within the last 30 days
    qint64 updatedProfiles = 0; // updated within the last 30 days, update date not the addition date
    qint64 lists = 0;
    qint64 internalLists = 0;
    qint64 languages = 0;
    QString defaultLanguage; // label of the default language
};

// The values of the second statistics text (list subscriptions).
struct SubscriptionCounts
{
    qint64 profiles = 0;      // stored profiles
    qint64 entries = 0;       // list entries in any state, summed over the lists
    qint64 subscriptions = 0; // entries in state "OK"
    qint64 optInWaiters = 0;  // entries in state "OPTIN"
    qint64 optOutWaiters = 0; // entries in state "OPTOUT"
};

// The configuration values the remote-management and scheduler sentences depend on.
struct RemoteManagementSettings
{
    bool remoteManagementStatus = false;         // RemoteManagementStatus
    bool remoteManagementRunAtIntervals = false; // RemoteManagementRunAtIntervals
    qint64 remoteManagementInterval = 0;         // RemoteManagementInterval, in ticks (60 per second)
    bool scheduledRedidazaStatus = false;        // ScheduledRedidazaStatus
};

// The first statistics text of the start page; it ends without a line end.
QString profilesListsLanguagesStatistics(const ProfilesListsLanguagesCounts &counts);
// The second statistics text of the start page, ending with the time of the count written in the
// locale's long date and long time forms; the average per profile is written with at most two
// decimals in the locale's decimal sign.
QString subscriptionsRemoteManagementStatistics(const SubscriptionCounts &counts,
                                                const RemoteManagementSettings &settings,
                                                const QDateTime &countTime,
                                                const QLocale &locale = QLocale::system());
// The remote-management sentence, e.g. "Remote management is enabled (runs automatically every 30
// minutes)."; the interval is converted from ticks to minutes.
QString remoteManagementSentence(const RemoteManagementSettings &settings);
// "The scheduler is enabled." or "The scheduler is disabled."
QString schedulerSentence(bool scheduledRedidazaStatus);
// The activity line: "Ready to use." while nothing runs, else its first line and one indented item
// per working engine in the order mailing, remote management, data exchange, without a final line end.
QString activityLine(const RunningEngines &running);

// ---- Record statistics templates ----

// The split patterns of the three templates.
inline constexpr char kListStatisticsPattern[] = "^3(.*)2(.*)1(.*)0(.*)$";
inline constexpr char kArchiveStatisticsPattern[] = "^(.*)1(.*)2(.*)3(.*)$";
inline constexpr char kLanguageStatisticsPattern[] = "^1(.*)50(.*)$";

// The text pieces of a template between its placeholders, or nothing when it does not match.
std::optional<QStringList> splitStatisticsTemplate(const QString &templateText, const QString &pattern);

// The lists page's record statistics: members, subscribers, pending opt-ins and pending opt-outs put
// into the list template; empty when a translated template does not match its pattern.
QString listStatisticsText(qint64 members, qint64 subscribers, qint64 optIns, qint64 optOuts);
// The state word of an archived mailing: "Completed" for "OK", "Running" for "ACTIVE", "Paused" for
// "PAUSED" (letter case aside), empty for any other stored value.
QString archiveStateWord(const QString &redidazAtatus);
// The state text of the recipients window: the state word, followed by " (scheduler)" for a mailing
// whose origin is "SCHEDULER".
QString recipientsWindowStateText(const QString &redidazAtatus, const QString &mailingOrigin);
// MailsSent x 100 / MailsTotal as a whole number (the fraction dropped), both read as numbers the
// way stored counts are read (leading number, else 0); 0 when the total is 0.
qint64 archiveSentPercentage(const QString &mailsTotal, const QString &mailsSent);
// An archive statistics template (the archive page's or the recipients window's own) filled with the
// state text, the total as stored and the sent percentage; empty when the template does not match.
QString fillArchiveStatisticsTemplate(const QString &templateText, const QString &stateText,
                                      const QString &mailsTotal, const QString &mailsSent);
// The archive page's record statistics for one archived mailing. Recipients refused by the mail server
// (counted in MailsSent) are not shown as sent, and are counted after "| refused:".
QString archiveStatisticsText(const QString &redidazAtatus, const QString &mailsTotal,
                              const QString &mailsSent, qint64 refused = 0);
// The languages page's record statistics: the profiles of the language and their share of all
// profiles; empty when there are no profiles or a translated template does not match.
QString languageStatisticsText(qint64 languageProfiles, qint64 totalProfiles);

// ---- Profiles, lists and languages ----

// The stored profile status at each position of a status pop-up.
inline constexpr const char *kProfileStatuses[] = {"OK", "DISABLED", "BLOCKED"};

// The entries of a status pop-up: "Active", "Disabled", "Blocked"; an entry's position is its status.
QStringList profileStatusEntries();
// The stored status of a pop-up position; empty for a position outside 0-2.
QString storedProfileStatus(int position);
// The pop-up position of a stored status, letter case aside; -1 for a value that is none of the three.
int profileStatusPosition(const QString &storedStatus);

// One subscription of a profile as the profile list shows it.
struct SubscriptionCellEntry
{
    QString label;
    QString state; // "OK", "OPTIN" or "OPTOUT"
};

// The word of a subscription state: "Okay", "Opt-In", "Opt-Out"; another state is shown as stored.
QString subscriptionStateWord(const QString &state);
// The subscriptions cell of the profile list: each entry as "label -> word", joined by " | ".
QString subscriptionsCellText(const QList<SubscriptionCellEntry> &entries);

// One entry of the filter row's field pop-up and the UserProfiles column it filters.
struct FilterFieldEntry
{
    QString text;
    QString column;
};

// The 13 entries of the field pop-up, in order, each with its column.
QList<FilterFieldEntry> filterFieldEntries();

// The conditions of the filter row's operator pop-up.
enum class FilterOperator
{
    Contains,
    DoesNotContain,
    IsEqualTo,
    BeginsWith,
    EndsWith,
    GreaterThan,
    LessThan,
};

struct FilterOperatorEntry
{
    QString text;
    FilterOperator condition;
};

// The operator pop-up's entries for a target column: the five text conditions for the address, name,
// salutation and custom fields (and for an empty column, the pop-up's first filling); contains, does not
// contain, is equal to for SubscribedLists and Language; is equal to, greater than, less than for
// Deliverability.
QList<FilterOperatorEntry> filterOperatorEntries(const QString &column);

// One entry of the command-block builder's operator pop-up and the operator it writes into the block.
struct BlockOperatorEntry
{
    QString text;
    QString blockOperator; // "CONTAINS " ... "LESS THAN ", with the trailing blank
};

// The six entries of the command-block builder's operator pop-up, in order.
QList<BlockOperatorEntry> blockOperatorEntries();

// The custom-field label of the profiles page: the configured name when not empty, else "Custom field n"
// (n from 1 to 6).
QString customFieldLabel(int number, const QString &configuredName);
// The language list entry: the label, followed by a blank and "(default language)" for the default.
QString languageListEntry(const QString &label, bool isDefaultLanguage);
// The five sub-page names of a language's system-mail tab panel, in order.
QStringList systemMailTabNames();
// The two sub-page names of a body tab panel: text body, HTML body.
QStringList mailBodyTabNames();

// ---- Menus ----

// Shared tasks that the tasks menus of the mailing editors offer.
enum class EditorTask
{
    Own, // one of the window's own entries; ownIndex says which
    ValidateLinks,
    SendPreview,
    SendPreviewActiveTab,
    SaveMailingAsTemplate,
};

struct TasksMenuEntry
{
    QString text;
    EditorTask task = EditorTask::Own;
    int ownIndex = -1; // position among the window's own entries, for EditorTask::Own
};

// The windows with a tasks menu of the mailing editors.
enum class TasksMenu
{
    MailingPage,
    LanguagesPage,
    TemplatesPage,
    SchedulerPage,
    AddLanguage,
    AddTemplate,
    AddScheduledMailing,
};

// The entries of a tasks menu in order: the window's own entries first (the languages page has one,
// the templates page two, the scheduler page three, the others none), then the shared ones.
QList<TasksMenuEntry> tasksMenuEntries(TasksMenu menu, const QStringList &ownEntries = {});

// The tasks of the settings window's tasks menu.
enum class SettingsTask
{
    Separator,
    RestoreCurrentSettings,
    ResetToFactoryDefaults,
    PrintConfigurationSheet,
    SaveConfigurationSheet,
    ExportConfiguration,
    ImportConfiguration,
};

struct SettingsTasksEntry
{
    QString text; // a single blank for a separator
    SettingsTask task;
};

// The eight entries of the settings window's tasks menu; positions 2 and 5 are separators.
QList<SettingsTasksEntry> settingsTasksMenuEntries();
// True for the tasks that ask "Are you sure ?" first (restore, factory reset, import).
bool settingsTaskAsksFirst(SettingsTask task);

// What an entry of a body area's context menu does.
enum class BodyMenuAction
{
    InsertCommandTag, // the entry's text replaces the selection
    Separator,        // the empty entry between the tags and the builder; does nothing
    OpenBlockBuilder, // opens the command-block builder
};

struct BodyMenuEntry
{
    QString text;
    BodyMenuAction action;
};

// The context menu of a body area: one entry per offered command tag in order, the empty separator
// entry and "If/Then/Else Statement".
QList<BodyMenuEntry> bodyContextMenuEntries(const QStringList &commandTags);

// ---- Scheduler ----

// The month name of month number 1-12; empty for any other number.
QString monthName(int month);
// The scheduler list's date rule of a TimeCode: "24.12" reads "24. December", "1" reads "1 day after
// subscription", any other number "n days after subscription"; a yearly rule with a month outside
// 1-12 is shown as stored.
QString dateRuleText(const QString &timeCode);

// The caption of a backup generation's restore button in the settings window:
// WManageConfiguration.SayRestoreBackup ("Backup from"), a blank and the day the generation was made in the
// locale's short date form. The start's advice names the generations by it too.
QString backupGenerationCaption(const QDate &made);

// ---- Link checks and engine reports ----

// The result line of an image or link check that got no answer: "Timeout !", a line end and the
// server-not-responding sentence.
QString linkCheckTimeoutText();
// A counting line of the remote-management progress: the text, the current count, "of" and the total,
// separated by single blanks.
QString countingLine(const QString &text, qint64 current, qint64 total);
// The confirmations line of a remote-management run: "...received replies to "opt" confirmation
// requests: <n> Opt-In, <m> Opt-Out", without a line end.
QString optConfirmationsLine(qint64 optIns, qint64 optOuts);
// The failed-actions line of a remote-management run: the returned mails, the mails of unknown type and
// the security alerts, without a line end.
QString failedActionsLine(qint64 returnedMails, qint64 unknownMails, qint64 securityAlerts);
// The count of scheduled mailings of a run: "<n> scheduled mailing(s) processed."
QString scheduledMailingsProcessedLine(qint64 scheduledMailings);
// The end of a mailing some of whose recipients the mail server refused: "The mailing has been delivered
// to <n> recipient(s); the mail server refused <m> recipient(s). The refused recipients can be sent
// again with ...".
QString partlyDeliveredText(qint64 delivered, qint64 refused);
// "Last refusal of the mail server: <reply>" on a line of its own after a line end; empty without one.
QString lastRefusalLine(const QString &reply);

} // namespace zelt::texts
