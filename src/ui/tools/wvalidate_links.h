#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QPainter;
class QTimer;

namespace zelt::ui {
struct BuiltControls;
class ListBox;
} // namespace zelt::ui

namespace zelt::tools {
class LinkCheckRun;
struct LinkReply;
} // namespace zelt::tools

namespace zelt::platform {
class ProgramThread;
}

// WValidateLinks: the link validator. ShowMe starts one check of a list of links in a worker thread and
// returns at once; a 100 ms timer waits for the worker and then lists every distinct link with its
// result (Okay, Error or Timeout with the reply's status code) in one pass. One window, not modal.
// Closing the window or starting another check never waits for a worker: the worker shares its check
// with the window and is told to stop, and ends on its own; the program's end stops and waits for workers
// still running (a program thread each).
class WValidateLinks : public QMainWindow
{
    Q_OBJECT

public:
    // The open window, or a new one (created visible).
    static WValidateLinks &instance();
    // The open window, or nullptr.
    static WValidateLinks *current();

    // Opens the window when needed and starts a check of links; a check still running in it is stopped
    // first. Always true.
    static bool ShowMe(const QStringList &links);

    static QString SayTitle(const QString &language = QString());
    static QString SayLBResults0(const QString &language = QString());
    static QString SayLBResults1(const QString &language = QString());
    static QString SayLBResults2(const QString &language = QString());

    // Whether a check runs in this window now.
    bool isChecking() const;
    // How many check workers still run, in every window and including those given up by a close or a
    // new check (they end on their own at their next look at the stop flag).
    static int workersRunning();

    Q_INVOKABLE void LBLinks_Open();
    Q_INVOKABLE bool LBLinks_CellBackgroundPaint(QPainter *g, QRect cell, int row, int column);
    Q_INVOKABLE bool LBLinks_CellTextPaint(QPainter *g, int row, int column, int x, int y);
    Q_INVOKABLE void BBCancelClose_Action();
    void TimerVerifyLinks_Action();

    // The per-link time-out of the next checks in milliseconds; 0 keeps the standard 10 s (tests set
    // short ones).
    static int &linkTimeoutMs();
    // How the next checks fetch a link; empty keeps zelt::tools::fetchLink (tests put in their own).
    static std::function<zelt::tools::LinkReply(const QString &url, int timeoutMs, qint64 maxBody,
                                                const std::atomic<bool> *stop)> &
    linkFetcher();

    ~WValidateLinks() override;

private:
    WValidateLinks();
    void start(const QStringList &links);
    // Asks the running check to stop and lets its worker go without waiting for it.
    void stopWorker();

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    std::shared_ptr<zelt::tools::LinkCheckRun> m_run;
    QTimer *m_timer = nullptr;
    std::shared_ptr<zelt::platform::ProgramThread> m_worker;
};
