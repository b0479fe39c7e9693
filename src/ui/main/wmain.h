#pragma once

#include "platform/shared_dictionary.h"
#include "ui/main/main_window_parts.h"

#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace zelt::ui {
class BackgroundHandlers;
struct BuiltControls;
} // namespace zelt::ui

// The main window: the tab panel TPContents with the nine pages, the settings and quit buttons under
// it, and the background members of the engines. The window only assembles: its layout comes from the
// layout table, each page's handlers live in the page's class (ui/main/pages), the members' handlers
// in WMainBackground. Every control is reached by its name. The window is the top of ui/main: its parts
// reach it through MainWindowParts only.
class WMain : public QMainWindow, public zelt::ui::MainWindowParts
{
    Q_OBJECT

public:
    // Builds the whole window (title, menu bar, settings, controls, members); it opens with show().
    explicit WMain(QWidget *parent = nullptr);
    ~WMain() override;

    // The main window while one exists, else nullptr.
    static WMain *current();

    // The parts' view of the window (see MainWindowParts).
    QWidget &widget() override { return *this; }
    using MainWindowParts::control;
    QWidget *control(const QString &name) const override;
    // The names of all controls, in creation order.
    QStringList controlNames() const;
    zelt::ui::TabPanel *TPContents() const override;
    zelt::ui::WMainPage *page(int number) const override;
    zelt::ui::WMainBackground &background() const override;
    zelt::engines::send_mailing::SendMailingEngine &sendEngine() const override;
    zelt::engines::remote_management::RemoteManagementEngine &remoteManagementEngine() const override;
    QWidget *contentArea() const override { return centralWidget(); }
    zelt::ui::HandlerTrace &handlerTrace() const override { return *m_trace; }
    zelt::platform::SharedDictionary &DBStatus() const override { return m_dbStatus; }
    Databases::ContentsPages &waitingPages() override { return m_waitingPages; }
    Databases::ContentsPages waitingPages() const { return m_waitingPages; }
    void afterFirstPaint(std::function<void()> step) override;
    // What the build could not do (a control without a place, a handler missing or of the wrong
    // signature); empty when the window is complete.
    QStringList buildProblems() const { return m_problems; }

    // Handlers of the members on the window itself. Quit asks the application to quit (exit code 0);
    // Settings shows the settings window, not modal.
    Q_INVOKABLE void BBQuit_Action();
    Q_INVOKABLE void BBSettings_Action();
    // The panel opens: a statistics run with a new hand-over dictionary, after the first paint. The page changes: the page
    // checks (the start page recounts its statistics, the scheduler page writes its on/off line).
    Q_INVOKABLE void TPContents_Open();
    Q_INVOKABLE void TPContents_Change();

    // The window's own events, called by the window (not bound). Opened (after the members' Open
    // handlers): centred on the screen, page state and the scheduler's dictionary made, the engine
    // pollers switched off, every page refreshed after the first paint. Close requested: asks the application to quit. Size
    // changing and changed: the lines, the start page's buttons and the profile form follow the size.
    // Mouse entered: the page checks.
    void Event_Open();
    void Event_Close();
    void Event_Resizing();
    void Event_Resized();
    void Event_MouseEnter();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    class ContentArea;
    void contentResized();
    // The first paint of the content area starts the steps waiting for it.
    void contentPainted();

    zelt::ui::HandlerTrace *m_trace;
    QList<zelt::ui::WMainPage *> m_pages;
    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    zelt::ui::BackgroundHandlers *m_background = nullptr;
    QTimer *m_resizeSettled;
    QStringList m_problems;
    mutable zelt::platform::SharedDictionary m_dbStatus;
    // The content area's size the resize handling last placed the controls for.
    QSize m_placedSize{950, 634};
    bool m_opened = false;
    Databases::ContentsPages m_waitingPages;
    // The steps waiting for the first paint; none wait once it is done.
    QList<std::function<void()>> m_afterFirstPaint;
    bool m_painted = false;
};

namespace zelt::ui {

// Makes WMain the application's main window (App::OpenMainWindow creates it) and registers the pages the
// menu bar shows by name ("WMain.TabLists" …). The executable calls it once at start-up.
void RegisterMainWindow();

} // namespace zelt::ui
