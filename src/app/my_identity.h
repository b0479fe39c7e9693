#pragma once

#include "app/start_refusal.h"

#include <QString>
#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <QMap>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stop_token>

// The settings database System/AppSettings.db: table Configuration (Label, Value), one row per
// configuration key plus the row "ID" holding the program's full name, which marks a settings
// database as this system's own. Encrypted with the settings key.
namespace MyIdentity {

// The program's full name, the identity text of the row "ID".
QString FullName();
// Absolute path of the settings database.
QString SettingsDatabasePath();

// The rows of a settings file (Label -> Value).
using SettingsRows = QMap<QString, QString>;

// How a settings file is read. The live file (which this program writes in one step, in a rollback
// journal) read-only, with the locks that keep a writer out meanwhile. A file chosen for an import,
// which may be in any journal mode, as its owner sees it: through a private copy of the file and its
// write-ahead log in a scratch folder, so the rows that stand only in the log are read and nothing is
// written beside the file (read-only alone would leave the write-ahead and shared-memory files of a file
// in WAL mode there).
enum class SettingsFileReading
{
    Live,
    Chosen,
};

// Reads the rows of the settings file at path without changing it or writing anything beside it, with
// the settings key; only a plain table Configuration is read (a view or a virtual table of that name is
// refused), so nothing the file holds can run. Nothing when the file is no such settings database.
std::optional<SettingsRows> ReadSettingsFile(const QString &path,
                                             SettingsFileReading reading = SettingsFileReading::Live);

// Writes rows into a new settings file that this program makes itself (its own schema, owner-only
// permissions) and puts it in the place of path in one step, so whatever the file there held is gone
// and a failure leaves it as it was. False with the reason in error.
bool WriteSettingsFile(const QString &path, const SettingsRows &rows, QString *error);

// A stored text as the value of a known configuration key, typed like the key's default (booleans,
// whole numbers; the stored dates must be SQL date-times or empty); nothing when it is not of that form.
std::optional<QVariant> TypedValue(const QString &label, const QString &stored);

// The longest text a one-line field of the settings window takes (the toolkit's own limit of a line
// edit); the window's fields are given it from here.
inline constexpr int kSettingTextMaxLength = 32767;
// The intervals the settings window offers for remote management, row by row, in ticks.
inline constexpr qint64 kRemoteManagementIntervalTicks[] = {36000, 72000, 108000, 144000, 180000, 216000};

// Whether stored is a value of the known key label in a form and range that the settings window itself
// can store: a row of its pop-up (for the remote-management interval the ticks of a row), a truth
// value for its check box, a text its field takes (for a mail server's port only a port: a whole number
// from 1 to 65535), declined domains its add-domain sheet lets through.
// The keys no field edits: the stored dates an SQL date-time or empty, the others a text of a field's
// length. The settings import takes nothing else.
bool StorableValue(const QString &label, const QString &stored);

// Start-up: reads the stored settings over the defaults in App::ConfigDetails() (as ConfigLoad()), or
// creates the settings database when it is missing, with the row "ID" and the dates
// AppInitialExecutionDate and LastUpdateSearchDate set to now. A file that exists but is shown not to be
// a settings database (not a database, damaged, its rows included, another key, no settings table) is
// kept under a new name beside it, the error logged and shown, and a new one is created. A file that
// cannot be opened or read now (busy or locked by another program, a full disk, an input or output
// failure, no permission) is left as it is, the error logged, and gives false with the notice that ends
// the start in refusal (when given), naming the file and the reason. False when no usable settings
// database could be had.
bool DatabaseCreate(App::StartRefusal *refusal = nullptr);

// Replaces the stored rows by the row "ID" and one row per key of App::ConfigDetails() (the value
// as text: booleans as "True"/"False", numbers as digits), writing the file anew (WriteSettingsFile).
// Unless quiet, logs the Info line with the number of records. A database error is logged and shown
// and gives false; the stored rows stay as they were.
bool ConfigSave(bool quiet);

// Sets each known configuration key that has a stored row to the stored value, converted to the type
// of the key's default; other labels (and "ID") are ignored, keys without a row keep their value.
// Logs the Info line; a database error is logged and shown and gives false.
bool ConfigLoad();

// Back to the factory defaults: a new configuration from App::BuildConfiguration(), keeping the stored
// dates (AppInitialExecutionDate, LastUpdateSearchDate, LastDatabaseBackup), stored at once with
// ConfigSave(false). Logs the Info line; false when storing failed.
bool ConfigReset();

// The stored dates kept with the settings: writes LastUpdateSearchDate (SQL date-time text) into the
// configuration and into its stored row. False, logged, on a database error. A stop asked through stop
// before the new row is in place leaves both as they were: false, nothing logged.
bool StoreLastUpdateSearchDate(const QString &sqlDateTime, std::stop_token stop = {});

// ---- Releases and the update check ----

// The installed release identifier: the release prefix (the program's short name) and its digits.
// The update check, the About window and the update window all use this one constant.
inline constexpr char kSoftwareTitleShort[] = "ZELT";
inline constexpr char kCurrentSoftwareRelease[] = "ZELT1977";
inline constexpr char kSoftwarePackage[] = "ZELT_SoftwarePackage_AppIB";

// The product web page and the release package on the maker's web server (App::MakerWebServer()).
QString ProductPageUrl();
QString PackageUrl(const QString &downloadFile);

// The result dictionary of a check (keys Error, UpdateAvailable, SoftwarePackage, CurrentSoftwareRelease,
// CurrentSoftwareTitleShort, LatestSoftwareRelease, DownloadFile) from what the product page request
// gave: no reply at all (networkError, then Error "Network"), or a status and the body. Only a 200
// reply with a release identifier counts; any other status, or no identifier, gives "Contents". The
// first identifier on the page is compared with the installed one by its number. Writes the log lines.
QVariantMap UpdatesCheckResult(bool networkError, int errorCode, int status, const QByteArray &body);

// The steps of a check, in their order.
enum class UpdatesCheckStep
{
    Announce,           // the log line of its start
    StoreDate,          // LastUpdateSearchDate stored
    SetUpTls,           // the TLS configuration of the request, with its certificates
    MakeNetworkManager, // the network layer
    SendRequest,        // the request for the product page goes out
    WaitForReply,       // the wait for the complete reply
};
// Told as each step of a check begins, on the thread that checks.
using UpdatesCheckSteps = std::function<void(UpdatesCheckStep step)>;

// Runs one check: logs the start, stores LastUpdateSearchDate (a failure to store does not stop it),
// fetches the product page (HTTPS, certificate and host checked, at most 1 MB read, timeoutMs without a
// complete reply gives "Network") and returns UpdatesCheckResult(). Blocks the calling thread until the
// request ends: call it from a worker thread, never from the GUI thread. A stop requested through stop
// is seen before each step and abandons the step under way where it can be abandoned (storing the date,
// loading the certificates, the wait): the check returns an empty map and logs nothing more, and a date
// not yet in place when the stop came is not stored. beginning, when given, is told each step.
QVariantMap UpdatesCheck(int timeoutMs = 60000, std::stop_token stop = {},
                         const UpdatesCheckSteps &beginning = {});

// Whether an automatic check is due: LastUpdateSearchDate plus days (overflowing into later months and
// years, the time of day kept) is not later than now, and UpdateAutoSearch is on. A missing or unreadable
// date counts as due.
bool UpdatesScheduler(int days);
bool UpdatesScheduler(int days, const QDateTime &now);

// Installs the activation handler: on each activation UpdatesScheduler(30) decides; a due check runs on
// a worker thread (never on the GUI thread, and never two at once) and, when it offers a newer release,
// the update window "WUpdatesCheck" is shown on the GUI thread.
void InstallUpdatesScheduler();
// Whether the scheduled check is running now.
bool ScheduledUpdatesCheckRunning();

// The text form in which a configuration value is stored and shown: booleans "True"/"False".
QString ValueText(const QVariant &value);

} // namespace MyIdentity
