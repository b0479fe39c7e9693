#pragma once

#include "engines/engine_registry.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;
class WManageConfiguration;

// What the source files of the settings window share: reading its controls by name and the job a mail
// tool runs on.
namespace zelt::ui::settings_window {

// The text of a text field, the row of a pop-up (-1 for none), whether a check box is ticked; empty, -1
// and false for a control the window does not have.
QString text(const WManageConfiguration &window, const char *field);
int row(const WManageConfiguration &window, const char *popup);
bool ticked(const WManageConfiguration &window, const char *box);

// A one-button dialogue within parent; returns the dialogue's answer.
QString oneButton(QWidget *parent, const QString &headline, const QString &message, const QString &caption);

// A job of the window: its worker thread and the stop flag the worker honours.
struct Job
{
    QThread *thread = nullptr;
    std::shared_ptr<std::atomic_bool> stop;

    bool running() const { return thread && thread->isRunning(); }
    void requestStop()
    {
        if (stop)
            stop->store(true);
    }
    void stopAndWait()
    {
        requestStop();
        if (thread) {
            thread->wait();
            delete thread;
            thread = nullptr;
        }
    }
    // Runs body on a new worker thread, after the previous worker of this job has ended.
    void start(std::function<void(const std::atomic_bool &)> body)
    {
        stopAndWait();
        stop = std::make_shared<std::atomic_bool>(false);
        const std::shared_ptr<std::atomic_bool> flag = stop;
        thread = QThread::create([body = std::move(body), flag] {
            zelt::engines::runGuarded([&] { body(*flag); });
        });
        thread->start();
    }
};

} // namespace zelt::ui::settings_window
