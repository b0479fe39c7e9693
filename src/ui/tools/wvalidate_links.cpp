/*
 * Runs a hyperlink check in a program thread and shows its results in a single non-modal window.
 * instance() creates the window on first use and s_instance tracks it until the window is deleted
 * on close. start() drops any running check, makes a new LinkCheckRun that the window and the
 * worker share, sets the status text, and starts the 100 ms timer and then the worker.
 * TimerVerifyLinks_Action polls run->finished(): until then it only shows the busy indicator, and
 * afterwards it fills the list in one pass and turns the button into Close. The list's paint
 * handlers stripe the rows and colour the result column by the tag that splitLinkCheckResult gave
 * each row.
 */
#include "ui/tools/wvalidate_links.h"

#include "platform/program_threads.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"
#include "ui/tools/link_check.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;

namespace {

// QPointer clears itself when the window is destroyed (WA_DeleteOnClose), so instance() and
// current() see nullptr after a close rather than a dangling pointer.
QPointer<WValidateLinks> s_instance;

// The status label and the button share the bottom strip at top 308; the busy indicator added in
// the constructor fills the gap at left 20 to 36, before the label at 48.
const ControlRow kLayout[] = {
    {.name = "GB1", .kind = Kind::Rectangle, .in = "window", .left = 10, .top = 10, .width = 530, .height = 337,
     .locks = "LTRB", .tabStop = false, .fillColor = qRgb(232, 232, 232)},
    {.name = "LBLinks", .kind = Kind::Listbox, .in = "window", .left = 20, .top = 22, .width = 510, .height = 274,
     .locks = "LTRB", .tab = 0, .events = "Open,CellBackgroundPaint,CellTextPaint", .textSize = 11,
     .list = {.columns = 3, .widths = "10%,30%,60%", .heading = true, .gridV = 1, .resizable = true}},
    {.name = "STStatus", .kind = Kind::Label, .in = "window", .left = 48, .top = 308, .width = 330, .height = 20,
     .locks = "LRB", .textSize = 11},
    {.name = "BBCancelClose", .kind = Kind::BevelButton, .in = "window", .left = 390, .top = 308, .width = 140,
     .height = 22, .locks = "RB", .tab = 1, .text = &Say1::Cancel, .events = "Action"},
};

const QColor kInformation(22, 62, 255);

// workersRunning counts program threads by this name, so every worker of every window, including
// those already let go, shares it.
const QString kWorkerName = QStringLiteral("ThreadVerifyLinks");

// A program thread: the window may let it go, and the program's end stops it and waits for it.
std::shared_ptr<zelt::platform::ProgramThread>
startWorker(const std::shared_ptr<zelt::tools::LinkCheckRun> &run)
{
    // run is captured by value, so the worker keeps its own share of the check and can finish
    // after the window has reset m_run.
    return zelt::platform::startProgramThread(kWorkerName, [run](std::stop_token stop) {
        // When the program thread is asked to stop (at the program's end), the request is passed
        // on to the check; the callback is registered only while run() executes.
        const std::stop_callback stopCheck(stop, [&run] { run->requestStop(); });
        run->run();
    });
}

QString say(const char *key, const char *english, const QString &language)
{
    return zelt::texts::lookup("WValidateLinks", key, english, language);
}

} // namespace

QString WValidateLinks::SayTitle(const QString &language)
{
    return say("WValidateLinks.SayTitle", "Hyperlink Validator", language);
}
QString WValidateLinks::SayLBResults0(const QString &language)
{
    return say("WValidateLinks.SayLBResults0", "No.", language);
}
QString WValidateLinks::SayLBResults1(const QString &language)
{
    return say("WValidateLinks.SayLBResults1", "Result (status code)", language);
}
QString WValidateLinks::SayLBResults2(const QString &language)
{
    return say("WValidateLinks.SayLBResults2", "URL", language);
}

// The timer is a child of the window and is deleted with it.
WValidateLinks::WValidateLinks() : m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("WValidateLinks"));
    // Closing deletes the window, which runs the destructor's stopWorker and clears s_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    zelt::ui::DocumentContent *content = nullptr;
    // Builds the controls of kLayout into content and returns the name map that every handler
    // below uses to find them.
    m_controls = zelt::ui::buildDocumentWindow(this, {SayTitle(), QSize(550, 357), QSize(), true}, kLayout, &content);
    auto *wheel = new QProgressBar(content);
    // A range of 0 to 0 makes the bar a busy indicator with no value.
    wheel->setRange(0, 0);
    wheel->setTextVisible(false);
    zelt::ui::placeControl(wheel, "PWTaskRunning", QRect(20, 308, 16, 16), "LB");
    wheel->hide();
    // Registered under a name like the layout's controls, so TimerVerifyLinks_Action finds it
    // through the same map.
    m_controls->byName.insert(QStringLiteral("PWTaskRunning"), wheel);
    // The open handlers run only after the indicator is registered; they include the list's Open
    // handler, which sets the column headings.
    for (const zelt::ui::Handler &open : std::as_const(m_controls->openHandlers))
        open();
    // The timer only ticks once start() has started it.
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &WValidateLinks::TimerVerifyLinks_Action);
}

WValidateLinks::~WValidateLinks()
{
    // Closing stops the check; its worker leaves at its next look at the stop flag (also in the middle
    // of a request) without the window waiting for it.
    stopWorker();
}

WValidateLinks &WValidateLinks::instance()
{
    // A new window is made on first use and again after the previous one was closed and deleted.
    if (!s_instance) {
        s_instance = new WValidateLinks;
        s_instance->show();
    }
    return *s_instance;
}

WValidateLinks *WValidateLinks::current()
{
    return s_instance;
}

bool WValidateLinks::ShowMe(const QStringList &links)
{
    // The result is always true, whether the window was new or reused.
    instance().start(links);
    return true;
}

bool WValidateLinks::isChecking() const
{
    // stopWorker resets m_worker, so a worker that was let go no longer counts here, though
    // workersRunning still counts it until it ends.
    return m_worker && m_worker->isRunning();
}

int WValidateLinks::workersRunning()
{
    return zelt::platform::runningProgramThreads(kWorkerName);
}

void WValidateLinks::stopWorker()
{
    // The worker holds its own share of the check, so the window may drop it at once.
    if (m_run)
        m_run->requestStop();
    // Dropping the window's pointers does not join the thread; the worker's own copy of the run
    // keeps the check alive until it returns.
    m_run.reset();
    m_worker.reset();
}

void WValidateLinks::start(const QStringList &links)
{
    // One check per window: a check still running gives way to the new one.
    stopWorker();
    // A fresh run per check, so a tick that follows sees this run unfinished rather than the
    // results of the one before.
    m_run = std::make_shared<zelt::tools::LinkCheckRun>(links);
    // The static overrides apply only to checks started after they are set; 0 and an empty
    // function leave the run's own defaults.
    if (linkTimeoutMs() > 0)
        m_run->timeoutMs = linkTimeoutMs();
    if (linkFetcher())
        m_run->fetch = linkFetcher();
    auto *status = static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("STStatus")));
    zelt::ui::setTextColor(status, kInformation);
    status->setText(SayProject::ValidatingLinks());
    m_timer->start();
    m_worker = startWorker(m_run);
}

int &WValidateLinks::linkTimeoutMs()
{
    // One value for every window, kept for the whole process.
    static int timeout = 0;
    return timeout;
}

std::function<zelt::tools::LinkReply(const QString &, int, qint64, const std::atomic<bool> *)> &
WValidateLinks::linkFetcher()
{
    static std::function<zelt::tools::LinkReply(const QString &, int, qint64, const std::atomic<bool> *)> fetch;
    return fetch;
}

void WValidateLinks::TimerVerifyLinks_Action()
{
    QWidget *wheel = m_controls->byName.value(QStringLiteral("PWTaskRunning"));
    // No run, or a run still working: only the indicator is shown and the list waits, so partial
    // results are never listed.
    if (!m_run || !m_run->finished()) {
        wheel->setVisible(true);
        return;
    }
    QList<QList<zelt::ui::RecordListModel::Cell>> rows;
    int counter = 0;
    // Rows are numbered in result order; for three results the first column reads 1, 2 and 3, and
    // the second holds the display text with its flag as the tag.
    for (const auto &[link, result] : m_run->results()) {
        const auto [display, flag] = zelt::tools::splitLinkCheckResult(result);
        ++counter;
        rows.append({{.text = QString::number(counter)}, {.text = display, .tag = flag}, {.text = link}});
    }
    auto *list = static_cast<zelt::ui::ListBox *>(m_controls->byName.value(QStringLiteral("LBLinks")));
    // The whole list is replaced at once with the new rows.
    list->records()->setRows(std::move(rows));
    auto *status = static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("STStatus")));
    zelt::ui::setTextColor(status, kInformation);
    status->setText(SayProject::TaskCompleted());
    // The button's action stays close(); only its caption changes.
    static_cast<QPushButton *>(m_controls->byName.value(QStringLiteral("BBCancelClose")))->setText(Say1::Close());
    wheel->setVisible(false);
    // Stopping the timer ends the polling; a later start() starts it again.
    m_timer->stop();
}

void WValidateLinks::LBLinks_Open()
{
    auto *list = static_cast<zelt::ui::ListBox *>(m_controls->byName.value(QStringLiteral("LBLinks")));
    list->records()->setHeading(0, SayLBResults0());
    list->records()->setHeading(1, SayLBResults1());
    list->records()->setHeading(2, SayLBResults2());
}

bool WValidateLinks::LBLinks_CellBackgroundPaint(QPainter *g, QRect cell, int row, int)
{
    // Even rows get the same grey as the GB1 rectangle, odd rows white.
    g->fillRect(cell, row % 2 == 0 ? QColor(232, 232, 232) : QColor(255, 255, 255));
    return false;
}

bool WValidateLinks::LBLinks_CellTextPaint(QPainter *g, int row, int column, int, int)
{
    if (column != 1)
        return false;
    auto *list = static_cast<zelt::ui::ListBox *>(m_controls->byName.value(QStringLiteral("LBLinks")));
    // The view row is mapped to the model row before reading the tag stored with column 1.
    const QString flag = list->records()->tag(list->modelRow(row), 1).toString();
    // TRUE paints green, FALSE red and TIMEOUT grey; any other tag leaves the painter's pen as it
    // was.
    if (flag == QLatin1String("TRUE"))
        g->setPen(QColor(0, 194, 144));
    else if (flag == QLatin1String("FALSE"))
        g->setPen(QColor(255, 0, 0));
    else if (flag == QLatin1String("TIMEOUT"))
        g->setPen(QColor(96, 96, 96));
    return false;
}

void WValidateLinks::BBCancelClose_Action()
{
    // The same button cancels and closes: closing deletes the window, whose destructor stops the
    // worker.
    close();
}
