#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The registry through which the windows of other libraries are reached: those libraries sit above
// this one, so they register how their windows are shown, and everything below them opens a window
// by its name.
namespace App {

// Windows that live in libraries above this one register how they are shown; argument is the
// window's input where it takes one (the error window's message).
using WindowOpener = std::function<void(const QString &argument)>;
void SetWindowOpener(const QString &window, WindowOpener opener);
// Shows a registered window; when none is registered, logs at Info that it is not available and returns
// false.
bool ShowWindow(const QString &window, const QString &argument = QString());
// Windows that take several texts (the HTML preview: subject and HTML) register and are shown with
// these; a window registered with one text gets the first.
using WindowTextsOpener = std::function<void(const QStringList &texts)>;
void SetWindowTextsOpener(const QString &window, WindowTextsOpener opener);
bool ShowWindowWithTexts(const QString &window, const QStringList &texts);

// A window whose closing may ask about unsaved input: while it is open, a quit request closes it first,
// through the same question as its own close. It leaves the list when it is destroyed.
void CloseOnQuit(QWidget *window);
// Closes the open windows given to CloseOnQuit, in the order they were given; false as soon as one of
// them stays open (its question kept it), leaving the windows after it as they are, and false at once,
// closing none, while one of them has a question on screen.
bool CloseWindowsOnQuit();

} // namespace App
