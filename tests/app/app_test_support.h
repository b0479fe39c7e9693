#pragma once

#include "temp_home.h"
#include "waiting.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

class QProcess;
class QWidget;

namespace zelt::test {

// Lets the event loop work until condition holds or deadlineMs has passed; true when it held.
bool waitFor(const std::function<bool()> &condition, int deadlineMs = kStateWaitMs);

// Answers the next modal window: as soon as one is on screen (checked from the event loop), act is
// called with it. The window's own code then closes it as its buttons or accept() say.
void answerNextModal(std::function<void(QWidget *modal)> act);
// Answers the next modal window by clicking its button of that object name.
void clickInNextModal(const QString &buttonName);

// Clicks the push button of that object name inside window; fails the test when there is none.
void clickButton(QWidget *window, const QString &buttonName);
// The text of the label of that object name inside window.
QString labelText(QWidget *window, const QString &labelName);

// Checks the message of a notice window as the owner meets it: the whole text of its label LMessage is laid
// out, and what the window does not show at once scrolls into view within the window's size (by its scroll
// bar and by the mouse wheel over the text); Select All and Copy pressed as keys in the window put the whole
// text on the clipboard, whatever control has the focus, and leave the keyboard on that control.
void expectMessageReadableAndCopyable(QWidget *window);

// The active log file's lines.
QStringList logLines();
// The message part of each log entry ("<date> | <level> | <message>" -> "<level> | <message>"); a message of
// several paragraphs goes on over the lines after its first, up to the next entry's date.
QStringList logEntries();
QByteArray fileBytes(const QString &path);

// The program itself, the executable at executable, started as a user starts it on the base folder home
// (windowless), with the settings of environment.
void startProgram(QProcess &program, const QString &executable, const QString &home,
                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
// The same on the tests' X display (Qt's X11 platform), where its windows can be focused, typed into and
// closed as a user does it (desktop_windows.h); arguments go on its command line.
void startProgramOnDisplay(QProcess &program, const QString &executable, const QString &home,
                           QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                           const QStringList &arguments = {});
// Ends the program as a crash or a power loss does: killed, nothing of it runs afterwards.
void killProgram(QProcess &program);

// Runs body from inside the application's main event loop and returns the loop's exit code:
// the code App::Quit passed on, or -1 when body returned without ending the loop.
int runInMainLoop(const std::function<void()> &body);

// Each test gets a fresh base folder and the application-wide state as at start-up: the configuration
// at its defaults, no flags, no engine running, no window hooks, no error windows left open.
class AppTest : public ::testing::Test
{
protected:
    AppTest();
    ~AppTest() override;

    TempHome home;
};

} // namespace zelt::test
