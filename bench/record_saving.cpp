// Saving the record pages' forms with a large data set: 100,000 profiles and 50 lists in real encrypted
// files of a temporary base folder; half the profiles hold the list "List01" and half have the language
// "German".
//
//   record_saving [google benchmark flags]
//
// Measures: a profile save below the window (key unchanged, and changed, which looks the new key up in
// every profile) and through the profiles page's Save button with all profiles listed (the row found by
// its key and rewritten); a confirmed rename of a list held by 50,000 profiles; a rename of a language of
// 50,000 profiles; a template save with 20 MB of attachments.

#include "main_window_shown.h"
#include "filled_databases_main.h"
#include "reference_data.h"

#include "platform/app_state.h"
#include "platform/paths.h"
#include "storage/contents/record_update.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/record_load.h"
#include "ui/main/record_update.h"
#include "ui/main/wmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace zelt::storage::contents;

const QString kMiddle = QStringLiteral("user50001@example.org");

bool fillDatabases()
{
    if (!zelt::bench::clearTables())
        return false;
    const QStringList lists =
        zelt::bench::addLists(zelt::bench::kLists, {{QStringLiteral("InternalList"), QStringLiteral("FALSE")}});
    for (const char *language : {"English", "German"})
        App::DBMailingLanguages().insertRecord(QStringLiteral("Languages"),
                                               {{QStringLiteral("Label"), QLatin1String(language)}});
    App::DBMailingTemplates().insertRecord(QStringLiteral("Templates"),
                                           {{QStringLiteral("Label"), QStringLiteral("Offer")},
                                            {QStringLiteral("Attachments"), QStringLiteral("None")}});
    zelt::bench::addProfilesHalfOnList01(
        lists, [](int i) { return QLatin1String(i % 2 ? "German" : "English"); });
    return zelt::bench::commitTables();
}

ProfileForm middleProfile(const QString &email)
{
    ProfileForm form;
    form.email = email;
    form.firstName = QStringLiteral("Edited");
    form.language = QStringLiteral("German");
    form.status = 0;
    form.selectedLists = {QStringLiteral("List01"), QStringLiteral("List07")};
    return form;
}

void BM_ProfileSaveKeyUnchanged(benchmark::State &state)
{
    for (auto _ : state) {
        const RecordSave save = updateProfile(App::DBUserProfiles(), kMiddle, middleProfile(kMiddle),
                                              zelt::storage::sqlDateTimeNow());
        if (save.status != SaveStatus::Saved)
            state.SkipWithError(qPrintable(save.write.error));
    }
}
BENCHMARK(BM_ProfileSaveKeyUnchanged)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProfileSaveKeyChanged(benchmark::State &state)
{
    QString shown = kMiddle;
    for (auto _ : state) {
        const QString typed = shown == kMiddle ? QStringLiteral("moved@example.org") : kMiddle;
        const RecordSave save = updateProfile(App::DBUserProfiles(), shown, middleProfile(typed),
                                              zelt::storage::sqlDateTimeNow());
        if (save.status != SaveStatus::Saved)
            state.SkipWithError(qPrintable(save.write.error));
        shown = typed;
    }
    if (shown != kMiddle)
        updateProfile(App::DBUserProfiles(), shown, middleProfile(kMiddle), zelt::storage::sqlDateTimeNow());
}
BENCHMARK(BM_ProfileSaveKeyChanged)->Unit(benchmark::kMillisecond)->Iterations(20);

// The Save button of the profiles page with all 100,000 profiles listed: the key test, the row write,
// the list row found by its key and rewritten.
void BM_ProfileSaveInWindow(benchmark::State &state)
{
    WMain window;
    zelt::bench::showWithPagesFilled(window);
    auto *list = window.control<zelt::ui::ListBox>(QStringLiteral("Tab3LBRecords"));
    Databases::RecordLoad(QStringLiteral("TabUserProfiles"), kMiddle);
    auto *firstName = window.control<QLineEdit>(QStringLiteral("Tab3TFRecordFirstName"));
    int round = 0;
    for (auto _ : state) {
        firstName->setText(QStringLiteral("Name%1").arg(++round));
        QElapsedTimer clock;
        clock.start();
        const bool saved = zelt::ui::saveRecordForm(window, QStringLiteral("TabUserProfiles"));
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!saved)
            state.SkipWithError("not saved");
    }
    state.counters["profiles_listed"] = list->model()->rowCount();
}
BENCHMARK(BM_ProfileSaveInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A confirmed rename of a list that 50,000 profiles hold (active or pending), back and forth.
void BM_ListRename(benchmark::State &state)
{
    QString shown = QStringLiteral("List01");
    for (auto _ : state) {
        const QString typed =
            shown == QLatin1String("List01") ? QStringLiteral("Renamed") : QStringLiteral("List01");
        const RecordSave save = updateList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(),
                                           shown, {typed, QString()}, true, zelt::storage::sqlDateTimeNow());
        if (save.status != SaveStatus::Saved)
            state.SkipWithError(qPrintable(save.write.error));
        shown = typed;
    }
    state.counters["holders_left"] = double(App::DBUserProfiles().count(
        QStringLiteral("SELECT COUNT(*) FROM UserProfiles WHERE SubscribedLists LIKE ?"),
        {shown + QStringLiteral(",%")}));
}
BENCHMARK(BM_ListRename)->Unit(benchmark::kMillisecond)->Iterations(4);

// A rename of the language of 50,000 profiles, back and forth.
void BM_LanguageRename(benchmark::State &state)
{
    QString shown = QStringLiteral("German");
    for (auto _ : state) {
        const QString typed =
            shown == QLatin1String("German") ? QStringLiteral("Deutsch") : QStringLiteral("German");
        const RecordSave save =
            updateLanguage(App::DBMailingLanguages(), App::DBUserProfiles(), App::DBScheduler(), shown,
                           {typed, {}}, zelt::storage::sqlDateTimeNow());
        if (save.status != SaveStatus::Saved)
            state.SkipWithError(qPrintable(save.write.error));
        shown = typed;
    }
}
BENCHMARK(BM_LanguageRename)->Unit(benchmark::kMillisecond)->Iterations(6);

// A template save with four files of 5 MB each in its working folder.
void BM_TemplateSave20MB(benchmark::State &state)
{
    QTemporaryDir folder;
    QRandomGenerator random(7);
    for (int file = 0; file < 4; ++file) {
        QByteArray bytes(5 * 1024 * 1024, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        QFile out(folder.filePath(QStringLiteral("part%1.bin").arg(file)));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }
    const MailingForm form{QStringLiteral("Subject"), QStringLiteral("Text"), QString(), folder.path()};
    for (auto _ : state) {
        const RecordSave save =
            updateTemplate(App::DBMailingTemplates(), QStringLiteral("Offer"), QStringLiteral("Offer"), form,
                           zelt::storage::sqlDateTimeNow());
        if (save.status != SaveStatus::Saved)
            state.SkipWithError(qPrintable(save.write.error));
    }
}
BENCHMARK(BM_TemplateSave20MB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return zelt::bench::runOverFilledDatabases(argc, argv, fillDatabases, "100,000 profiles and 50 lists");
}
