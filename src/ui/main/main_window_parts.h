#pragma once

#include "platform/shared_dictionary.h"
#include "ui/main/contents_pages.h"
#include "ui/main/wmain_texts.h"

#include <QString>

#include <functional>

class QWidget;

namespace zelt::engines::send_mailing {
class SendMailingEngine;
}
namespace zelt::engines::remote_management {
class RemoteManagementEngine;
}

namespace zelt::ui {

class HandlerTrace;
class TabPanel;
class WMainBackground;
class WMainPage;

// What the parts of the main window (its pages, record routines, form helpers and background members)
// reach of the window: its controls by name, its pages, its page state and its members. WMain is the
// one implementation; the parts know this interface only, so they never depend on the window that
// assembles them.
class MainWindowParts : public WMainTexts
{
public:
    // The main window while one exists, else nullptr.
    static MainWindowParts *current();

    // The window itself: the parent of its dialogs, raised and activated by them.
    virtual QWidget &widget() = 0;
    const QWidget &widget() const { return const_cast<MainWindowParts *>(this)->widget(); }

    // A control by its name, with or without the window's prefix ("Tab2TPMailBodies",
    // "WMain.Tab2TPMailBodies"); nullptr for an unknown name.
    virtual QWidget *control(const QString &name) const = 0;
    template <typename T> T *control(const QString &name) const { return qobject_cast<T *>(control(name)); }

    // The nine-page tab panel.
    virtual TabPanel *TPContents() const = 0;
    // Page 1 to 9 of TPContents.
    virtual WMainPage *page(int number) const = 0;
    // The engines' threads, timers and mail connections, and their hand-over dictionaries.
    virtual WMainBackground &background() const = 0;
    // The mail engines the background members drive; the page buttons start their runs.
    virtual engines::send_mailing::SendMailingEngine &sendEngine() const = 0;
    virtual engines::remote_management::RemoteManagementEngine &remoteManagementEngine() const = 0;
    // The content area: the origin of every layout coordinate.
    virtual QWidget *contentArea() const = 0;
    // Reports each handler call by name.
    virtual HandlerTrace &handlerTrace() const = 0;

    // The page state: "UnsavedActionsTab…", "DBKeyFieldTab…" and "SelectedEntryTab…" followed by a
    // page's tab name, and "MailingHasRecipients". Emptied when the window opens, never replaced.
    virtual platform::SharedDictionary &DBStatus() const = 0;
    // The pages whose first fill still waits (fillAfterFirstPaint); a refresh clears its pages.
    virtual Databases::ContentsPages &waitingPages() = 0;
    // Runs step once the window's first paint has been handed to the screen, in the order given; queued
    // at once when that has happened already. Steps still queued when the window goes are dropped.
    virtual void afterFirstPaint(std::function<void()> step) = 0;

protected:
    MainWindowParts();
    ~MainWindowParts();
    MainWindowParts(const MainWindowParts &) = delete;
    MainWindowParts &operator=(const MainWindowParts &) = delete;
};

} // namespace zelt::ui
