// The record dialogs with the reference data set (100,000 profiles, 1,000 archived mailings, 50 lists) in
// real encrypted files of a temporary base folder and the main window open with every page filled.
//
//   record_dialogs [google benchmark flags]
//
// Measures on the offscreen platform: opening each add dialog (constructed, filled and shown, its first
// events handled) and each picker (from the call to the sheet standing as the modal window); adding a
// profile, a list and a language from the press of Add to the dialog closed with the main window updated;
// and adding a template with a 50 MB attachment ("+" and Add), as the growth of the process's peak
// resident memory over the memory before, beside the attachment's size.

#include "main_window_shown.h"
#include "filled_databases_main.h"
#include "process_memory.h"
#include "reference_data.h"

#include "platform/app_state.h"
#include "platform/log.h"
#include "storage/databases.h"
#include "ui/common/controls.h"
#include "ui/common/record_pickers.h"
#include "ui/dialogs/register_dialogs.h"
#include "ui/dialogs/wadd_language.h"
#include "ui/dialogs/wadd_list.h"
#include "ui/dialogs/wadd_scheduled_mailing.h"
#include "ui/dialogs/wadd_template.h"
#include "ui/dialogs/wadd_user_profile.h"
#include "ui/main/attachment_list.h"
#include "ui/main/wmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

WMain *mainWindow = nullptr;

// Lets closed windows go and handles what is pending.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

using zelt::bench::resetPeak;
using zelt::bench::statusKiB;

void closeForced(QWidget *dialog)
{
    App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
    if (dialog)
        dialog->close();
    App::DataExchange().set(QStringLiteral("ForcedQuit"), false);
    settle();
}

// One add dialog: opened (its first events handled), then closed without a question.
void openDialog(benchmark::State &state, const std::function<QWidget *()> &open)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QWidget *dialog = open();
        QApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        closeForced(dialog);
    }
}
BENCHMARK_CAPTURE(openDialog, WAddUserProfile, [] { return static_cast<QWidget *>(&WAddUserProfile::open()); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openDialog, WAddList, [] { return static_cast<QWidget *>(&WAddList::open()); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openDialog, WAddLanguage, [] { return static_cast<QWidget *>(&WAddLanguage::open()); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openDialog, WAddTemplate, [] { return static_cast<QWidget *>(&WAddTemplate::open()); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openDialog, WAddScheduledMailing,
                  [] { return static_cast<QWidget *>(&WAddScheduledMailing::open()); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One picker: from the call to its sheet standing as the active modal window, which is then cancelled.
void openPicker(benchmark::State &state, const std::function<void(zelt::ui::RecordPickers &)> &ask)
{
    zelt::ui::RecordPickers *pickers = zelt::ui::recordPickers();
    if (!pickers) {
        state.SkipWithError("no pickers installed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 shownAfter = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!sheet || !sheet->isVisible())
                return;
            shownAfter = clock.nsecsElapsed();
            watch.stop();
            sheet->reject();
        });
        watch.start(0);
        ask(*pickers);
        if (shownAfter < 0) {
            state.SkipWithError("the picker did not come up");
            return;
        }
        state.SetIterationTime(shownAfter / 1e9);
        settle();
    }
}
BENCHMARK_CAPTURE(openPicker, WEditUserProfilesLists,
                  [](zelt::ui::RecordPickers &p) { p.userProfilesLists(mainWindow); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openPicker, WEditUserProfilesLanguage,
                  [](zelt::ui::RecordPickers &p) { p.userProfilesLanguage(mainWindow); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openPicker, WEditUserProfilesStatus,
                  [](zelt::ui::RecordPickers &p) { p.userProfilesStatus(mainWindow); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openPicker, WDuplicateList, [](zelt::ui::RecordPickers &p) { p.duplicateList(mainWindow); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openPicker, WMergeList, [](zelt::ui::RecordPickers &p) { p.mergeList(mainWindow); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(openPicker, WReplaceLanguage,
                  [](zelt::ui::RecordPickers &p) { p.replaceLanguage(mainWindow, QStringLiteral("French")); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Presses Add of a filled dialog; the time until the dialog has closed and the main window is updated.
// current: the dialog's open instance, null once it has closed.
void pressAdd(benchmark::State &state, QWidget &dialog, const std::function<QWidget *()> &current)
{
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("BBAddRecord")), Qt::LeftButton);
    settle();
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (current()) {
        state.SkipWithError("the dialog stayed open");
        closeForced(current());
    }
}

void BM_AddProfile(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        WAddUserProfile &w = WAddUserProfile::open();
        w.findChild<QLineEdit *>(QStringLiteral("TFRecordEMail"))
            ->setText(QStringLiteral("added%1@example.org").arg(++round));
        w.findChild<QLineEdit *>(QStringLiteral("TFRecordLastName"))->setText(QStringLiteral("Added"));
        w.findChild<QComboBox *>(QStringLiteral("PMRecordLanguage"))->setCurrentIndex(0);
        w.findChild<QComboBox *>(QStringLiteral("PMRecordStatus"))->setCurrentIndex(0);
        pressAdd(state, w, [] { return WAddUserProfile::current(); });
    }
}
BENCHMARK(BM_AddProfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AddList(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        WAddList &w = WAddList::open();
        w.findChild<QLineEdit *>(QStringLiteral("TFRecordLabel"))->setText(QStringLiteral("Added%1").arg(++round));
        pressAdd(state, w, [] { return WAddList::current(); });
    }
}
BENCHMARK(BM_AddList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AddLanguage(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        WAddLanguage &w = WAddLanguage::open();
        w.findChild<QLineEdit *>(QStringLiteral("TFRecordLabel"))
            ->setText(QStringLiteral("Language%1").arg(++round));
        for (const char *subject : {"TFRecordOptInConfirmationSubject", "TFRecordWelcomeSubject",
                                    "TFRecordOptOutConfirmationSubject", "TFRecordGoodbyeSubject",
                                    "TFRecordErrorNotificationSubject"})
            w.findChild<QLineEdit *>(QLatin1String(subject))->setText(QStringLiteral("Subject"));
        for (const char *body : {"TARecordWelcomeBody", "TARecordGoodbyeBody", "TARecordErrorNotificationBody"})
            w.findChild<QPlainTextEdit *>(QLatin1String(body))->setPlainText(QStringLiteral("Body"));
        pressAdd(state, w, [] { return WAddLanguage::current(); });
    }
}
BENCHMARK(BM_AddLanguage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A template with one 50 MB file of random bytes: "+" and Add. The time is the press of Add; the
// counters give the peak memory growth over both steps and its ratio to the file's size.
void BM_AddTemplate50MB(benchmark::State &state)
{
    constexpr qint64 kBytes = 50 * 1024 * 1024;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the attachment");
            return;
        }
        QRandomGenerator random(50);
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < kBytes; written += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
    }
    zelt::ui::setAttachmentFileChooser([path](QWidget *) { return path; });
    qint64 growthKiB = 0;
    int round = 0;
    for (auto _ : state) {
        settle();
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        WAddTemplate &w = WAddTemplate::open();
        w.findChild<QLineEdit *>(QStringLiteral("TFRecordLabel"))->setText(QStringLiteral("Large%1").arg(++round));
        w.findChild<QLineEdit *>(QStringLiteral("TFRecordSubject"))->setText(QStringLiteral("Large"));
        w.findChild<QPlainTextEdit *>(QStringLiteral("TAMessageBodyText"))->setPlainText(QStringLiteral("Body"));
        QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("BBAttachmentsAdd")), Qt::LeftButton);
        pressAdd(state, w, [] { return WAddTemplate::current(); });
        growthKiB = std::max(growthKiB, statusKiB("VmHWM:") - before);
    }
    zelt::ui::setAttachmentFileChooser({});
    state.counters["peak_growth_MiB"] = double(growthKiB) / 1024.0;
    state.counters["growth_per_size"] = double(growthKiB) * 1024.0 / double(kBytes);
}
BENCHMARK(BM_AddTemplate50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const zelt::bench::OffscreenDatabases databases(argc, argv);
    if (!databases.isOpen() ||
        !zelt::bench::timedFill(zelt::bench::fillReferenceData, zelt::bench::kReferenceDataFilled))
        return 1;
    zelt::ui::RegisterDialogWindows();
    auto window = std::make_unique<WMain>();
    zelt::bench::showWithPagesFilled(*window);
    QApplication::processEvents();
    mainWindow = window.get();
    zelt::bench::runBenchmarks(argc, argv);
    mainWindow = nullptr;
    return 0;
}
