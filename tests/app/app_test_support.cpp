/*
 * Helpers for application tests: waiting on the event loop, answering modal windows from a polling
 * timer, clicking and reading named controls, reading the log file, starting and killing the
 * program as a child process, and running code inside the main loop. answerNextModal leaves a
 * timer named ModalAnswerer on qApp until it has answered, and AppTest's destructor deletes any
 * still waiting so they cannot answer a later test's windows. AppTest resets the application-wide
 * state in its constructor and tears down the databases, engines and windows in its destructor,
 * flushing deferred deletes last.
 */
#include "app_test_support.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "storage/databases.h"
#include "ui/aux/error_windows.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include <signal.h>

namespace zelt::test {

bool waitFor(const std::function<bool()> &condition, int deadlineMs)
{
    // True when the condition held before the deadline ran out, false on time-out.
    return QTest::qWaitFor(condition, deadlineMs);
}

namespace {

void startProgramOn(const char *platform, QProcess &program, const QString &executable, const QString &home,
                    QProcessEnvironment environment, const QStringList &arguments = {})
{
    // The environment arrives by value, so these two settings override the caller's copy without
    // changing it.
    environment.insert(QStringLiteral("ZELT_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    program.setProcessEnvironment(environment);
    program.start(executable, arguments);
}

} // namespace

void startProgram(QProcess &program, const QString &executable, const QString &home,
                  QProcessEnvironment environment)
{
    // The offscreen platform needs no display.
    startProgramOn("offscreen", program, executable, home, std::move(environment));
}

void startProgramOnDisplay(QProcess &program, const QString &executable, const QString &home,
                           QProcessEnvironment environment, const QStringList &arguments)
{
    // The X11 platform, so the program's windows live on the tests' display.
    startProgramOn("xcb", program, executable, home, std::move(environment), arguments);
}

void killProgram(QProcess &program)
{
    // A program never started or already ended is left alone.
    if (program.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(program.processId()), SIGKILL);
    // Waits up to kStateWaitMs for QProcess to register the killed process's end.
    program.waitForFinished(kStateWaitMs);
}

void answerNextModal(std::function<void(QWidget *modal)> act)
{
    // Polls from the event loop that the modal window's exec() runs; stops once it has answered.
    auto *poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("ModalAnswerer"));
    // A 5 ms poll keeps the wait for a modal short.
    poll->setInterval(5);
    // The timer itself is the connection's context, so the connection goes away when the timer is
    // deleted.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        // A modal not yet visible is skipped; the next tick looks again.
        if (!modal || !modal->isVisible())
            return;
        // Stopped and queued for deletion before act runs, so exactly one modal is answered even
        // if act opens another modal or runs a nested loop.
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

void clickInNextModal(const QString &buttonName)
{
    answerNextModal([buttonName](QWidget *modal) { clickButton(modal, buttonName); });
}

void clickButton(QWidget *window, const QString &buttonName)
{
    // findChild searches the whole widget tree below window, not only direct children.
    auto *button = window->findChild<QAbstractButton *>(buttonName);
    if (!button) {
        // A non-fatal failure that names the window; the test goes on.
        ADD_FAILURE() << "no button " << buttonName.toStdString() << " in "
                      << window->objectName().toStdString();
        return;
    }
    button->click();
}

QString labelText(QWidget *window, const QString &labelName)
{
    auto *label = window->findChild<QLabel *>(labelName);
    // A missing label yields a placeholder that names it, so an expected text comparison fails
    // with a readable value.
    return label ? label->text() : QStringLiteral("<no label %1>").arg(labelName);
}

void expectMessageReadableAndCopyable(QWidget *window)
{
    auto *label = window->findChild<QLabel *>(QStringLiteral("LMessage"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(waitFor([window] { return window->isVisible(); }));
    const QString text = label->text();
    // All of the text is laid out in the label.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    QWidget *shownIn = label->parentWidget();
    // When the label is a scroll area's widget, its parent is the viewport and the viewport's
    // parent is the area.
    auto *area = shownIn ? qobject_cast<QAbstractScrollArea *>(shownIn->parentWidget()) : nullptr;
    if (!area) {
        // Without a scroll area the label's bottom edge must lie inside the window.
        EXPECT_LE(label->mapTo(window, QPoint(0, label->height())).y(), window->height());
    } else {
        QScrollBar *bar = area->verticalScrollBar();
        // For example a 500-pixel label in a 300-pixel viewport leaves 200 hidden, so the bar's
        // maximum must be 200; a shorter label must give a maximum of 0.
        const int hidden = label->height() - area->viewport()->height();
        EXPECT_EQ(bar->maximum(), std::max(0, hidden));
        EXPECT_LE(area->mapTo(window, QPoint(0, area->height())).y(), window->height());
        if (hidden > 0) {
            bar->setValue(0);
            // The wheel's turn over the text, where the label (which takes no wheel) hands it on.
            const QPointF at(label->width() / 2.0, 10);
            // An angle delta of -120 is one notch of the wheel turned towards the user, which
            // scrolls down.
            QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area->viewport(), &wheel);
            EXPECT_GT(bar->value(), 0) << "the mouse wheel over the text scrolls it";
            bar->setValue(bar->maximum());
            EXPECT_LE(label->mapTo(area->viewport(), QPoint(0, label->height())).y(),
                      area->viewport()->height())
                << "its end scrolls into view";
        }
    }
    // Cleared first, so text left from earlier cannot satisfy the comparison below.
    QGuiApplication::clipboard()->clear();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kStateWaitMs));
    ASSERT_TRUE(waitFor([window] {
        return QApplication::focusWidget() && QApplication::focusWidget()->window() == window;
    })) << "the window has not the keyboard";
    QWidget *keys = QApplication::focusWidget();
    // Keys go to the window's handle and so reach whatever control has the focus.
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(label->selectedText().size(), text.size()) << "Select All selects the whole message";
    QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    // The keyboard stays where it was, so that the next key answers as the owner expects.
    EXPECT_EQ(QApplication::focusWidget(), keys)
        << "the keyboard went from " << (keys ? keys->objectName().toStdString() : "nothing") << " to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList logLines()
{
    // Empty lines are dropped, so a trailing line end adds no entry.
    return QString::fromUtf8(fileBytes(MyLog::logFilePath(0))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList logEntries()
{
    // A line that starts with a date, a time and " | " opens a new entry.
    static const QRegularExpression entryStart(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| "));
    QStringList entries;
    for (const QString &line : QString::fromUtf8(fileBytes(MyLog::logFilePath(0))).split(QLatin1Char('\n'))) {
        if (entryStart.match(line).hasMatch())
            entries << line.mid(QStringLiteral("yyyy-MM-dd HH:mm:ss | ").size());
        else if (!entries.isEmpty())
            entries.last() += QLatin1Char('\n') + line;
    }
    // The file's last line ends with a line end.
    for (QString &entry : entries) {
        // Splitting leaves blank lines at the ends of entries; they are removed here.
        while (entry.endsWith(QLatin1Char('\n')))
            entry.chop(1);
    }
    return entries;
}

int runInMainLoop(const std::function<void()> &body)
{
    // A zero-delay single shot runs body only once exec() has started the loop.
    QTimer::singleShot(0, qApp, [body] {
        // Goodbyes are counted before and after body, so ones logged by earlier tests do not
        // count.
        const auto goodbyes = [] { return logEntries().count(QStringLiteral("Info | Goodbye.")); };
        const qsizetype before = goodbyes();
        body();
        // The close tasks end with "Goodbye." and the loop's end; without them the quit was refused
        // (or never asked for), and the loop ends here, marked.
        if (goodbyes() == before)
            QCoreApplication::exit(-1);
    });
    return QApplication::exec();
}

AppTest::AppTest()
{
    // Configuration back to the built defaults, and the shared data, engines and status hook
    // cleared.
    App::ConfigDetails().reset(App::BuildConfiguration());
    App::DataExchange().reset();
    engines::EngineRegistry::instance().reset();
    App::SetDBStatus(nullptr);
    // Error handlers and error windows are installed for each test anew.
    App::InstallErrorHandlers();
    zelt::ui::RegisterErrorWindows();
}

AppTest::~AppTest()
{
    // Databases are disconnected before the engines are reset.
    Databases::Disconnect();
    engines::EngineRegistry::instance().reset();
    App::SetDBStatus(nullptr);
    // Answers nobody asked for must not answer the next test's questions.
    qDeleteAll(qApp->findChildren<QTimer *>(QStringLiteral("ModalAnswerer")));
    // Queued error-window requests of this test are handled now, so their windows close below.
    QCoreApplication::processEvents();
    // The main window's close box is a quit request; the test's main window just goes away.
    delete App::MainWindow();
    // Any other visible window is closed too.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->close();
    }
    // Windows that deleted themselves on close are destroyed now, before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace zelt::test
