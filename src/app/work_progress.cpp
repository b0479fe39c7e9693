/*
 * Runs a work function on a new QThread and blocks the caller in a local event loop until that
 * thread finishes, then returns what the work returned. The work reports progress through a
 * callback that stores it in two atomics, and a GUI-thread timer reads them. That timer creates
 * the progress window once 500 ms have passed and updates its bar.
 */
#include "app/work_progress.h"

#include "texts/say1.h"

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>

namespace App {
namespace {

// Work that ends within this time shows no window at all.
constexpr int kShowAfterMs = 500;
// The window therefore appears at the first tick at or after 500 ms, so somewhere between 500 and
// 600 ms.
constexpr int kRefreshMs = 100;
// The bar counts in thousandths of the work, whatever the work's own unit.
constexpr int kBarSteps = 1000;

// The progress window: the text and a bar, no way to close it; it goes when the work has ended.
class WorkProgressWindow : public QDialog
{
public:
    WorkProgressWindow(QWidget *parent, const QString &text) : QDialog(parent)
    {
        setObjectName(QStringLiteral("WWorkProgress"));
        setWindowTitle(Say1::Notification());
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        setMinimumWidth(420);
        auto *layout = new QVBoxLayout(this);
        auto *message = new QLabel(text, this);
        message->setObjectName(QStringLiteral("LMessage"));
        message->setWordWrap(true);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("PBWork"));
        m_bar->setRange(0, 0); // until the work reports how far it has come
        layout->addWidget(message);
        layout->addWidget(m_bar);
    }

    void setProgress(qint64 done, qint64 total)
    {
        // A total of zero or less means nothing was reported yet, so the bar stays a busy
        // indicator.
        if (total <= 0)
            return;
        m_bar->setRange(0, kBarSteps);
        // For example, done 3 of total 8 gives 3000 / 8 = 375. The clamp keeps a done above total,
        // or a negative one, inside 0..1000.
        m_bar->setValue(int(std::clamp<qint64>(done * kBarSteps / total, 0, kBarSteps)));
    }

protected:
    // Without these two overrides, Escape and the title bar's close button would dismiss the
    // window while the work runs.
    void reject() override {}
    void closeEvent(QCloseEvent *event) override { event->ignore(); }

private:
    QProgressBar *m_bar = nullptr;
};

} // namespace

bool RunWithProgress(QWidget *parent, const QString &text, const Databases::BackgroundWork &work)
{
    // These are atomic because the worker thread writes them while the refresh timer reads them on
    // the GUI thread.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    bool result = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = work([&](qint64 partsDone, qint64 parts) {
            done = partsDone;
            total = parts;
        });
    }));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);

    std::unique_ptr<WorkProgressWindow> window;
    QElapsedTimer running;
    running.start();
    QTimer refresh;
    refresh.setInterval(kRefreshMs);
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        if (!window && running.elapsed() >= kShowAfterMs) {
            window = std::make_unique<WorkProgressWindow>(parent, text);
            window->show();
        }
        if (window)
            window->setProgress(done, total);
    });
    worker->start();
    refresh.start();
    // The loop is skipped when the work has already ended. Otherwise it keeps painting and timers
    // running but drops user input.
    if (!worker->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread must have fully returned before result is read and before the unique_ptr destroys
    // the QThread. The window is destroyed when the function returns.
    worker->wait();
    return result;
}

} // namespace App
