// libFuzzer entry: arbitrary bytes as a raw mail (headers and the first lines of a body) through the
// command-mail recognition, on real encrypted databases in a temporary base folder.

#include "command_mail_harness.h"

#include "platform/app_state.h"
#include "platform/shared_dictionary.h"
#include "storage/database_set.h"
#include "storage/databases.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Built once in LLVMFuzzerInitialize and kept for the whole process, so every input meets the same
// base folder, databases, rows and run dictionary; home is declared first, so it exists before the
// databases and outlives them.
struct Setting
{
    QTemporaryDir home;
    zelt::storage::DatabaseSet databases;
    zelt::platform::SharedDictionary run;
};

// Null until LLVMFuzzerInitialize has run; LLVMFuzzerTestOneInput reads it without a check.
Setting *setting = nullptr;

// Aborting makes libFuzzer keep the current input as a crash, with the reason printed just before
// it.
void fail(const QString &what)
{
    std::fprintf(stderr, "zelt_fuzz_command_mail: %s\n", what.toLocal8Bit().constData());
    std::abort();
}

// A few rows, so that the branches find profiles, lists and pending entries to test.
void addRows(zelt::storage::DatabaseSet &databases)
{
    // Filled into each subscription entry's %1.
    const QString date = QStringLiteral("2024-05-01 10:00:00");
    for (const char *list : {"News", "Intern"}) {
        databases.mailingLists().insertRecord(
            QStringLiteral("Lists"),
            {{QStringLiteral("Label"), QString::fromLatin1(list)},
             {QStringLiteral("InternalList"),
              QString::fromLatin1(qstrcmp(list, "Intern") == 0 ? "TRUE" : "FALSE")}});
    }
    // Three kinds of profile: anna confirmed on News, bert pending opt-in on News and opt-out on
    // Intern, dora blocked; bert's entry becomes "News,OPTIN,2024-05-01
    // 10:00:00|Intern,OPTOUT,2024-05-01 10:00:00|".
    const struct
    {
        const char *address;
        const char *subscribed;
        const char *status;
    } profiles[] = {{"anna@example.org", "News,OK,%1|", "OK"},
                    {"bert@example.org", "News,OPTIN,%1|Intern,OPTOUT,%1|", "OK"},
                    {"dora@example.org", "News,OK,%1|", "BLOCKED"}};
    for (const auto &profile : profiles) {
        databases.userProfiles().insertRecord(
            QStringLiteral("UserProfiles"),
            {{QStringLiteral("EMailAddress"), QString::fromLatin1(profile.address)},
             {QStringLiteral("SubscribedLists"), QString::fromLatin1(profile.subscribed).arg(date)},
             {QStringLiteral("Language"), QStringLiteral("English")},
             {QStringLiteral("ProfileStatus"), QString::fromLatin1(profile.status)}});
    }
    // The rows are committed in every file; a commit that fails ends the process rather than
    // letting inputs run on files without them.
    for (zelt::storage::DatabaseFile file : zelt::storage::allDatabaseFiles()) {
        if (!databases.connection(file).commit())
            fail(databases.connection(file).errorMessage());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setting = new Setting;
    if (!setting->home.isValid())
        fail(QStringLiteral("no temporary base folder"));
    // Set before Databases::Create, so the files are made in the temporary folder and not in a
    // real base folder.
    qputenv("ZELT_HOME", setting->home.path().toUtf8());
    // The settings the recognition reads: declined domains joined by "|" and the system, admin and
    // copies addresses.
    App::ConfigDetails().reset({
        {QStringLiteral("DeclinedMailDomains"), QStringLiteral("declined.example|spam-domain.net")},
        {QStringLiteral("SystemMailAccountAddress"), QStringLiteral("system@zelt.example")},
        {QStringLiteral("AdminEMailAddress"), QStringLiteral("admin@zelt.example")},
        {QStringLiteral("CopiesOfCommandMailRepliesRecipient"), QStringLiteral("copies@zelt.example")},
    });
    QString error;
    // Create makes the files in the base folder, and open connects this set to them; either
    // failure aborts with the error text.
    if (!Databases::Create() || !setting->databases.open(&error))
        fail(QStringLiteral("cannot prepare the databases: ") + error);
    addRows(setting->databases);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(bytes), qsizetype(size));
    // Any rule the outcome breaks is a crash for this input.
    const QString problem = zelt::fuzz::feedRawMail(raw, setting->databases, setting->run);
    if (!problem.isEmpty())
        fail(problem);
    return 0;
}
