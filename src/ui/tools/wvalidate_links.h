#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QThread;
class QTimer;

namespace zelt::ui {
struct BuiltControls;
class ListBox;
} // namespace zelt::ui

namespace zelt::tools {
class LinkCheckRun;
}

// WValidateLinks: the link validator. ShowMe starts one check of a list of links in a worker thread and
// returns at once; a 100 ms timer waits for the worker and then lists every distinct link with its
// result (Okay, Error or Timeout with the reply's status code) in one pass. One window, not modal.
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

    Q_INVOKABLE void LBLinks_Open();
    Q_INVOKABLE bool LBLinks_CellBackgroundPaint(QPainter *g, QRect cell, int row, int column);
    Q_INVOKABLE bool LBLinks_CellTextPaint(QPainter *g, int row, int column, int x, int y);
    Q_INVOKABLE void BBCancelClose_Action();
    void TimerVerifyLinks_Action();

    // The per-link time-out of the next checks in milliseconds; 0 keeps the standard 10 s (tests set
    // short ones).
    static int &linkTimeoutMs();

    ~WValidateLinks() override;

private:
    WValidateLinks();
    void start(const QStringList &links);
    void stopWorker();

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    std::shared_ptr<zelt::tools::LinkCheckRun> m_run;
    QTimer *m_timer = nullptr;
    QThread *m_worker = nullptr;
};
