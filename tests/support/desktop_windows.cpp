#include "desktop_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <memory>

namespace zelt::test {
namespace {

using DisplayHandle = std::unique_ptr<Display, int (*)(Display *)>;

// A window may go between being listed and being read: the error that makes is no reason to end the
// test program (Xlib's own handler would).
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

DisplayHandle openDisplay()
{
    XSetErrorHandler(ignoreError);
    return DisplayHandle(XOpenDisplay(nullptr), XCloseDisplay);
}

// A window property of 8- or 32-bit items as raw bytes; empty when the window has none.
QByteArray property(Display *display, Window window, const char *name, Atom type,
                    unsigned long *items = nullptr)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, atom, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) != Success ||
        !data) {
        return {};
    }
    // Items of 32 bits come as longs.
    const qsizetype size = format == 32 ? qsizetype(count * sizeof(long)) : qsizetype(count * (format / 8));
    QByteArray bytes(reinterpret_cast<const char *>(data), size);
    XFree(data);
    if (items)
        *items = count;
    return bytes;
}

QString titleOf(Display *display, Window window)
{
    return QString::fromUtf8(
        property(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)));
}

// Calls found for each mapped top-level window of process pid; stops when it returns true.
bool forEachWindowOf(Display *display, qint64 pid, const std::function<bool(Window)> &found)
{
    Window root = DefaultRootWindow(display);
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return false;
    bool stopped = false;
    for (unsigned int i = 0; i < count && !stopped; ++i) {
        unsigned long items = 0;
        const QByteArray owner = property(display, children[i], "_NET_WM_PID", XA_CARDINAL, &items);
        if (items != 1 ||
            *reinterpret_cast<const unsigned long *>(owner.constData()) != static_cast<unsigned long>(pid))
            continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            stopped = found(children[i]);
    }
    if (children)
        XFree(children);
    return stopped;
}

// Calls act with process pid's window of that title; false when it shows none.
bool withWindow(qint64 pid, const QString &title, const std::function<void(Display *, Window)> &act)
{
    const DisplayHandle display = openDisplay();
    if (!display)
        return false;
    const bool done = forEachWindowOf(display.get(), pid, [&](Window window) {
        if (titleOf(display.get(), window) != title)
            return false;
        act(display.get(), window);
        return true;
    });
    XSync(display.get(), False);
    return done;
}

} // namespace

bool desktopAvailable()
{
    return openDisplay() != nullptr;
}

QStringList shownWindowTitles(qint64 pid)
{
    QStringList titles;
    const DisplayHandle display = openDisplay();
    if (!display)
        return titles;
    forEachWindowOf(display.get(), pid, [&](Window window) {
        titles.append(titleOf(display.get(), window));
        return false;
    });
    return titles;
}

bool focusWindow(qint64 pid, const QString &title)
{
    return withWindow(pid, title, [](Display *display, Window window) {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    });
}

bool pressKey(qint64 pid, const QString &title, const QString &keys)
{
    QStringList names = keys.split(QLatin1Char('+'));
    const QByteArray keyName = names.takeLast().toLatin1();
    unsigned int modifiers = 0;
    for (const QString &name : names) {
        if (name != QStringLiteral("Control"))
            return false;
        modifiers |= ControlMask;
    }
    bool pressed = false;
    withWindow(pid, title, [&](Display *display, Window window) {
        Window focus = None;
        int revertTo = 0;
        XGetInputFocus(display, &focus, &revertTo);
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keyName.constData()));
        if (focus != window || code == 0)
            return;
        // The program reads the key from the display as any other, its modifiers in the event's state.
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = code;
        event.xkey.state = modifiers;
        XSendEvent(display, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent(display, window, True, KeyReleaseMask, &event);
        pressed = true;
    });
    return pressed;
}

bool closeWindow(qint64 pid, const QString &title)
{
    return withWindow(pid, title, [](Display *display, Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    });
}

} // namespace zelt::test
