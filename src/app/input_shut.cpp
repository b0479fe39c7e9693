#include "app/input_shut.h"

#include "storage/databases.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace App {
namespace {

// The events through which a user acts in a window. (A close box or the platform's request to end the
// program goes to the quit sequence, which waits while the restoring settings window works or asks.)
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Enter:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The widget an event to receiver acts on: the receiver itself or the widget it lies in (a menu entry's
// menu); for a window of the window system, the window it shows.
const QWidget *widgetOf(QObject *receiver)
{
    if (receiver->isWindowType()) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (const QWidget *window : windows) {
            if (window->windowHandle() == receiver)
                return window;
        }
        return nullptr;
    }
    for (QObject *object = receiver; object; object = object->parent()) {
        if (object->isWidgetType())
            return static_cast<const QWidget *>(object);
    }
    return nullptr;
}

// Whether the widget lies in the modal window on top or in a window opened from it (a pop-up list).
bool inTopModalWindow(const QWidget *widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    for (; modal && widget; widget = widget->parentWidget()) {
        if (widget == modal)
            return true;
    }
    return false;
}

// Turns away, application-wide, all input that does not go to the modal window on top.
class InputShut : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!isUserInput(type) || inTopModalWindow(widgetOf(receiver)))
            return false;
        switch (type) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            event->ignore(); // nothing may be dropped
            break;
        default:
            // Taken, so it goes to no other widget; a key taken as a shortcut override runs no shortcut.
            event->accept();
            break;
        }
        return true;
    }
};

QPointer<InputShut> &shut()
{
    static QPointer<InputShut> instance;
    return instance;
}

void shutWindows(bool closed)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application || closed == !shut().isNull())
        return;
    if (closed) {
        shut() = new InputShut(application);
        application->installEventFilter(shut());
    } else {
        application->removeEventFilter(shut());
        delete shut().data();
    }
}

} // namespace

void WatchConnectionsForInput()
{
    Databases::SetConnectionsWatcher(&shutWindows);
}

} // namespace App
