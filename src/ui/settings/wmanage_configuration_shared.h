#pragma once

#include "engines/engine_registry.h"
#include "platform/program_threads.h"

#include <QString>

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

// A job of the window: its worker thread (a program thread, so the program's end stops it and waits for
// it) and the stop flag the worker honours.
struct Job
{
    explicit Job(QString name) : name(std::move(name)) {}

    QString name;
    std::shared_ptr<platform::ProgramThread> thread;

    bool running() const { return thread && thread->isRunning(); }
    void requestStop()
    {
        if (thread)
            thread->requestStop();
    }
    void stopAndWait()
    {
        requestStop();
        if (thread) {
            thread->wait();
            thread.reset();
        }
    }
    // Runs body on a new worker thread, after the previous worker of this job has ended.
    void start(std::function<void(const std::atomic_bool &)> body)
    {
        stopAndWait();
        thread = platform::startProgramThread(name, [body = std::move(body)](std::stop_token stop) {
            std::atomic_bool flag{false};
            const std::stop_callback raise(stop, [&flag] { flag.store(true); });
            zelt::engines::runGuarded([&] { body(flag); });
        });
    }
};

} // namespace zelt::ui::settings_window
