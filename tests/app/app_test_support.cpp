#include "app_test_support.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "storage/databases.h"
#include "ui/aux/error_windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <signal.h>

namespace zelt::test {

bool waitFor(const std::function<bool()> &condition, int deadlineMs)
{
    return QTest::qWaitFor(condition, deadlineMs);
}

namespace {

void startProgramOn(const char *platform, QProcess &program, const QString &executable, const QString &home,
                    QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("ZELT_HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    program.setProcessEnvironment(environment);
    program.start(executable, {});
}

} // namespace

void startProgram(QProcess &program, const QString &executable, const QString &home,
                  QProcessEnvironment environment)
{
    startProgramOn("offscreen", program, executable, home, std::move(environment));
}

void startProgramOnDisplay(QProcess &program, const QString &executable, const QString &home,
                           QProcessEnvironment environment)
{
    startProgramOn("xcb", program, executable, home, std::move(environment));
}

void killProgram(QProcess &program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(program.processId()), SIGKILL);
    program.waitForFinished(kStateWaitMs);
}

void answerNextModal(std::function<void(QWidget *modal)> act)
{
    // Polls from the event loop that the modal window's exec() runs; stops once it has answered.
    auto *poll = new QTimer(qApp);
    poll->setObjectName(QStringLiteral("ModalAnswerer"));
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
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
    auto *button = window->findChild<QAbstractButton *>(buttonName);
    if (!button) {
        ADD_FAILURE() << "no button " << buttonName.toStdString() << " in "
                      << window->objectName().toStdString();
        return;
    }
    button->click();
}

QString labelText(QWidget *window, const QString &labelName)
{
    auto *label = window->findChild<QLabel *>(labelName);
    return label ? label->text() : QStringLiteral("<no label %1>").arg(labelName);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList logLines()
{
    return QString::fromUtf8(fileBytes(MyLog::logFilePath(0))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList logEntries()
{
    QStringList entries;
    for (const QString &line : logLines())
        entries << line.mid(QStringLiteral("yyyy-MM-dd HH:mm:ss | ").size());
    return entries;
}

int runInMainLoop(const std::function<void()> &body)
{
    QTimer::singleShot(0, qApp, [body] {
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
    App::ConfigDetails().reset(App::BuildConfiguration());
    App::DataExchange().reset();
    engines::EngineRegistry::instance().reset();
    App::SetDBStatus(nullptr);
    App::InstallErrorHandlers();
    zelt::ui::RegisterErrorWindows();
}

AppTest::~AppTest()
{
    Databases::Disconnect();
    engines::EngineRegistry::instance().reset();
    App::SetDBStatus(nullptr);
    // Answers nobody asked for must not answer the next test's questions.
    qDeleteAll(qApp->findChildren<QTimer *>(QStringLiteral("ModalAnswerer")));
    // Queued error-window requests of this test are handled now, so their windows close below.
    QCoreApplication::processEvents();
    // The main window's close box is a quit request; the test's main window just goes away.
    delete App::MainWindow();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace zelt::test
