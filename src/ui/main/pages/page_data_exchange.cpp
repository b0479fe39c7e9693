/*
 * Runs the import and export forms of the Data Exchange page. Each form has pop-ups whose chosen
 * rows decide its sign's colour and whether its start button is enabled: change handlers evaluate
 * the sign, and Open handlers fill fixed rows without announcing a choice. A start handler refuses
 * while a job runs. It then calls beginJob, which opens a progress window, puts a new shared
 * dictionary on the window's background members, switches the poller on and asks for a file. The
 * form's choices go into that dictionary and the job's thread is run. cancelStartedJob ends a job
 * that got no thread.
 */
#include "ui/main/pages/page_data_exchange.h"

#include "app/file_dialogs.h"
#include "engines/data_exchange/data_exchange_keys.h"
#include "engines/engine_registry.h"
#include "platform/paths.h"
#include "texts/say_threads.h"
#include "ui/main/background_members.h"
#include "ui/main/data_exchange_wiring.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/window_frame.h"
#include "ui/progress/wthread_information.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace zelt::ui {

namespace {

namespace dx = engines::data_exchange;

// The pop-ups each form needs chosen before its sign turns green. The sign evaluation and
// clearChoices both walk these lists, so a pop-up added to a form belongs here.
const char *const kImportPopups[] = {"Tab9PMImportList", "Tab9PMImportLanguage", "Tab9PMImportTask"};
const char *const kExportPopups[] = {"Tab9PMExportList", "Tab9PMExportLanguage", "Tab9PMExportStatus",
                                     "Tab9PMExportFormat"};

// Null when the window has no combo box of that name; every caller checks for it.
QComboBox *popup(const MainWindowParts &window, const char *name)
{
    return window.control<QComboBox>(QString::fromLatin1(name));
}

// Adds the fixed rows of a pop-up with none chosen; the user never saw a choice, so no handler hears of one.
void addFixedRows(const MainWindowParts &window, const char *name, const QStringList &rows)
{
    QComboBox *menu = popup(window, name);
    if (!menu)
        return;
    // blockSignals returns the earlier state, and restoring that state rather than false leaves a
    // block set by a caller in place.
    const bool blocked = menu->blockSignals(true);
    menu->addItems(rows);
    menu->setCurrentIndex(-1);
    menu->blockSignals(blocked);
}

// True only when every named pop-up exists and has a row chosen (index 0 or more). A missing
// pop-up counts as unchosen, so the sign stays red.
template <std::size_t N> bool everyRowChosen(const MainWindowParts &window, const char *const (&names)[N])
{
    for (const char *name : names) {
        const QComboBox *menu = popup(window, name);
        if (!menu || menu->currentIndex() < 0)
            return false;
    }
    return true;
}

void setStartEnabled(const MainWindowParts &window, const char *button, bool enabled)
{
    if (QWidget *control = window.control(QString::fromLatin1(button)))
        control->setEnabled(enabled);
}

// update only schedules a repaint; the form's Paint handler then draws the sign from the stored
// flag.
void repaintSign(const MainWindowParts &window, const char *canvas)
{
    if (QWidget *control = window.control(QString::fromLatin1(canvas)))
        control->update();
}

// Fills the inside at (1,1) with the green or red colour, then draws a grey frame with no fill
// around it, so the frame is not painted over.
void paintSign(QPainter *g, bool green)
{
    g->fillRect(QRect(1, 1, 39, 19), green ? QColor(178, 243, 226) : QColor(255, 112, 112));
    g->setPen(QColor(160, 160, 160));
    g->setBrush(Qt::NoBrush);
    g->drawRect(QRect(0, 0, 39, 19));
}

// The chosen row's text and its place.
void storeChoice(platform::SharedDictionary &communication, const MainWindowParts &window, const char *name,
                 const QString &rowKey = {})
{
    const QComboBox *menu = popup(window, name);
    communication.set(QString::fromLatin1(name), menu ? menu->currentText() : QString());
    if (!rowKey.isEmpty())
        communication.set(rowKey, menu ? menu->currentIndex() : -1);
}

} // namespace

// Every change of a form's pop-ups evaluates that form's sign again.
void PageDataExchange::Tab9PMImportList_Change()
{
    evaluateImportSign();
}

void PageDataExchange::Tab9PMImportLanguage_Change()
{
    evaluateImportSign();
}

// The rows come from the page texts; the user picks one after the pop-up opens.
void PageDataExchange::Tab9PMImportTask_Open()
{
    addFixedRows(window(), "Tab9PMImportTask",
                 {WMainTexts::SayTab9PMImportTaskEntry1(), WMainTexts::SayTab9PMImportTaskEntry2()});
}

void PageDataExchange::Tab9PMImportTask_Change()
{
    evaluateImportSign();
}

void PageDataExchange::Tab9PMExportLanguage_Change()
{
    evaluateExportSign();
}

void PageDataExchange::Tab9PMExportList_Change()
{
    evaluateExportSign();
}

void PageDataExchange::Tab9PMExportStatus_Open()
{
    addFixedRows(window(), "Tab9PMExportStatus",
                 {WMainTexts::SayTab9PMExportStatusEntry1(), WMainTexts::SayTab9PMExportStatusEntry2(),
                  WMainTexts::SayTab9PMExportStatusEntry3(), WMainTexts::SayTab9PMExportStatusEntry4()});
}

void PageDataExchange::Tab9PMExportStatus_Change()
{
    evaluateExportSign();
}

void PageDataExchange::Tab9PMExportFormat_Open()
{
    addFixedRows(window(), "Tab9PMExportFormat",
                 {dx::exportFormatText(dx::ExportFormat::TabCrlf), dx::exportFormatText(dx::ExportFormat::Crlf2Crlf),
                  dx::exportFormatText(dx::ExportFormat::Xml)});
}

void PageDataExchange::Tab9PMExportFormat_Change()
{
    evaluateExportSign();
}

void PageDataExchange::Tab9CSignFormImport_Paint(QPainter *g)
{
    paintSign(g, m_importSignGreen);
}

void PageDataExchange::Tab9CSignFormExport_Paint(QPainter *g)
{
    paintSign(g, m_exportSignGreen);
}

// The earlier results are cleared on each toggle, and the results area can be used only while a
// test run is ticked.
void PageDataExchange::Tab9CBImportTestRun_Action()
{
    auto *results = window().control<QPlainTextEdit>(QStringLiteral("Tab9TATestRunResults"));
    const auto *testRun = window().control<QCheckBox>(QStringLiteral("Tab9CBImportTestRun"));
    if (!results || !testRun)
        return;
    results->clear();
    results->setEnabled(testRun->isChecked());
}

void PageDataExchange::evaluateImportSign()
{
    // A green sign alone does not enable the start button: a running data-exchange job keeps it
    // disabled.
    m_importSignGreen = everyRowChosen(window(), kImportPopups);
    setStartEnabled(window(), "Tab9BBImportStart",
                    m_importSignGreen && !window().background().dataExchange().isJobRunning());
    repaintSign(window(), "Tab9CSignFormImport");
}

void PageDataExchange::evaluateExportSign()
{
    m_exportSignGreen = everyRowChosen(window(), kExportPopups);
    setStartEnabled(window(), "Tab9BBExportStart",
                    m_exportSignGreen && !window().background().dataExchange().isJobRunning());
    repaintSign(window(), "Tab9CSignFormExport");
}

void PageDataExchange::clearChoices()
{
    // Both signs are evaluated afterwards, so they turn red even for pop-ups whose index was
    // already -1 and so changed nothing.
    const auto chooseNothing = [this](const auto &names) {
        for (const char *name : names) {
            if (QComboBox *menu = popup(window(), name))
                menu->setCurrentIndex(-1);
        }
    };
    chooseNothing(kImportPopups);
    chooseNothing(kExportPopups);
    evaluateImportSign();
    evaluateExportSign();
}

QString PageDataExchange::beginJob(Job job)
{
    WMainBackground &members = window().background();
    DataExchangeWiring &engine = members.dataExchange();
    auto *view = new WThreadInformation;
    view->ShowMe(dx::kProgressOrigin);
    view->setWindowTitle(WThreadInformation::SayTitle() + WThreadInformation::SayTitleDataExchange());
    engine.WThreadDataExchangeInfo = view;

    // A new dictionary for each start, so no key of an earlier job carries over. The job is set
    // before the poller is switched on, and the waiting status is set before the dialog, so the
    // poller's ticks during the dialog already find both.
    auto communication = std::make_shared<platform::SharedDictionary>();
    communication->set(dx::Key::Job, job == Job::Import ? dx::kJobImport : dx::kJobExport);
    members.ThreadDataExchangeCommunication = communication;
    if (PollTimer *poller = members.timer(QStringLiteral("TimerThreadDataExchange"))) {
        poller->setMode(2);
        poller->setEnabled(true);
    }
    communication->set(dx::Key::Status,
                       job == Job::Import ? dx::kStatusWaitingForSource : dx::kStatusWaitingForTarget);

    // The poller ticks on while the dialog is open, so the progress window already asks for the file.
    // An existing export target is appended to, so it needs no confirmation.
    const std::unique_ptr<QFileDialog> dialog = app::newFileDialog(
        &window().widget(), job == Job::Import ? app::FileChoice::OpenFile : app::FileChoice::AppendToFile);
    dialog->setDirectory(zelt::platform::desktopFolder());
    const QString file = app::chosenPath(*dialog);
    // Stored even when empty, so the engine never keeps the file of an earlier job.
    engine.ThreadDataExchangeFile = file;

    // Empty means the dialog was left without a choice. An import also needs an existing file,
    // while an export may name a new one.
    if (file.isEmpty() || (job == Job::Import && !QFileInfo::exists(file))) {
        cancelStartedJob();
        return {};
    }
    return file;
}

void PageDataExchange::cancelStartedJob()
{
    if (WThreadInformation *view = window().background().dataExchange().WThreadDataExchangeInfo)
        view->setInformationText(SayThreads::UserRequestedCancellation());
    // Dereferenced without a check: only called after beginJob has stored the dictionary.
    window().background().ThreadDataExchangeCommunication->set(dx::Key::Status, dx::kStatusCancelled);
}

void PageDataExchange::Tab9BBImportStart_Action()
{
    DataExchangeWiring &engine = window().background().dataExchange();
    // The own running job is tested first, with its own message; refuseWhileBusy then covers the
    // other engines.
    if (engine.isJobRunning()) {
        showOtherTaskRunning(&window().widget());
        return;
    }
    if (refuseWhileBusy(&window().widget(), engines::BusyTest::WithPoller))
        return;
    if (beginJob(Job::Import).isEmpty())
        return;
    // A mailing or remote-management run may have begun while the dialog was open.
    if (engines::EngineRegistry::instance().isBusy(engines::BusyTest::WithPoller)) {
        // Cancelled rather than just returned from, because beginJob has already opened the
        // progress window and set the waiting status.
        cancelStartedJob();
        showOtherTaskRunning(&window().widget());
        return;
    }
    // The choices are read after the dialog, into the same dictionary the import thread is given
    // through the background members.
    platform::SharedDictionary &communication = *window().background().ThreadDataExchangeCommunication;
    storeChoice(communication, window(), "Tab9PMImportList");
    storeChoice(communication, window(), "Tab9PMImportLanguage");
    storeChoice(communication, window(), "Tab9PMImportTask", dx::Key::ImportTaskRow);
    const auto *testRun = window().control<QCheckBox>(QStringLiteral("Tab9CBImportTestRun"));
    // False when the check box is missing.
    communication.set(dx::Key::Tab9CBImportTestRun, testRun && testRun->isChecked());
    // Disabled at once, so a second click cannot start another import.
    setStartEnabled(window(), "Tab9BBImportStart", false);
    if (EngineThread *thread = window().background().thread(QStringLiteral("ThreadDataImport")))
        thread->run();
}

void PageDataExchange::Tab9BBExportStart_Action()
{
    DataExchangeWiring &engine = window().background().dataExchange();
    if (engine.isJobRunning()) {
        showOtherTaskRunning(&window().widget());
        return;
    }
    // Unlike the import, no test of the other engines' work: only a running data-exchange job
    // refuses an export.
    if (beginJob(Job::Export).isEmpty())
        return;
    platform::SharedDictionary &communication = *window().background().ThreadDataExchangeCommunication;
    // Each export pop-up's place is stored under its row key, while the import list and language
    // pass only their text.
    storeChoice(communication, window(), "Tab9PMExportList", dx::Key::ExportListRow);
    storeChoice(communication, window(), "Tab9PMExportLanguage", dx::Key::ExportLanguageRow);
    storeChoice(communication, window(), "Tab9PMExportStatus", dx::Key::ExportStatusRow);
    storeChoice(communication, window(), "Tab9PMExportFormat", dx::Key::ExportFormatRow);
    setStartEnabled(window(), "Tab9BBExportStart", false);
    if (EngineThread *thread = window().background().thread(QStringLiteral("ThreadDataExport")))
        thread->run();
}

} // namespace zelt::ui
