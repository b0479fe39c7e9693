// Shows one notice window of the program on the display it runs on, for the tests to answer it with the keys
// of that display (desktop_windows.h), and reports on its standard output, a line each:
//   "focus <name>"  each time the keyboard focus moves to a control (its object name),
//   "answer <n>"    each time a generic dialogue has been answered (it is then asked again),
//   "copied <what>" when the clipboard's text changed: "the message" when it is the window's whole message,
//   "closed"        when an error window has closed (the program then ends).
// Its one argument names the window:
//   notice, question, choice  the one-, two- and three-button dialogue, a sheet of the window "Asker"
//   notice-long, question-long, choice-long
//                             the same with a message taller than four fifths of the screen, which scrolls
//   error, error-long         the error notification with a message that fits, and with one that scrolls
//   fatal, fatal-large        the fatal-error window, its text in the usual font and in one so large that
//                             the text scrolls
#include "app/application.h"
#include "app/generic_dialogues.h"
#include "ui/aux/error_windows.h"

#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

void report(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Reports what the keys of window copy: "the message" when it is the whole of its LMessage.
void watchCopies(QWidget *window)
{
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, window, [window] {
        const QString text = QGuiApplication::clipboard()->text();
        if (text.isEmpty())
            return;
        const auto *message = window->findChild<QLabel *>(QStringLiteral("LMessage"));
        report(QStringLiteral("copied ") +
               (message && text == message->text() ? QStringLiteral("the message") : text));
    });
}

// The generic dialogue of that kind ("notice", "question" or "choice", "-long" after it or not).
QWidget *dialogueOf(const QString &kind)
{
    if (kind.startsWith(QStringLiteral("notice")))
        return &WGenericOneButtonDialogue::instance();
    if (kind.startsWith(QStringLiteral("question")))
        return &WGenericTwoButtonDialogue::instance();
    return &WGenericThreeButtonDialogue::instance();
}

// Asks the same question again and again, as the program does, and reports each answer.
void askAgainAndAgain(QWidget *asker, const QString &kind)
{
    const QString headline = QStringLiteral("Headline");
    const QString message =
        kind.endsWith(QStringLiteral("-long"))
            ? QStringLiteral("Move the file out of the folder, then copy a whole backup in its place.\n\n")
                  .repeated(40)
            : QStringLiteral("A message that fits.");
    QString answer;
    if (kind.startsWith(QStringLiteral("notice"))) {
        answer = WGenericOneButtonDialogue::ShowMe(asker, headline, message, QStringLiteral("Okay"));
    } else if (kind.startsWith(QStringLiteral("question"))) {
        answer = WGenericTwoButtonDialogue::ShowMe(asker, headline, message, QStringLiteral("Proceed"),
                                                   QStringLiteral("Cancel"));
    } else {
        answer = WGenericThreeButtonDialogue::ShowMe(asker, headline, message, QStringLiteral("Replace"),
                                                     QStringLiteral("Append"), QStringLiteral("Cancel"));
    }
    report(QStringLiteral("answer ") + answer);
    QTimer::singleShot(0, asker, [asker, kind] { askAgainAndAgain(asker, kind); });
}

// Reports what the error window's keys copy, and its end (it deletes itself on closing).
void watchErrorWindow(QWidget *window)
{
    watchCopies(window);
    QObject::connect(window, &QObject::destroyed, [] {
        report(QStringLiteral("closed"));
        QCoreApplication::exit(0);
    });
}

} // namespace

int main(int argc, char **argv)
{
    ZeltApplication application(argc, argv);
    const QString kind = QString::fromLocal8Bit(argc > 1 ? argv[1] : "");
    QObject::connect(&application, &QApplication::focusChanged, [](QWidget *, QWidget *now) {
        if (now)
            report(QStringLiteral("focus ") + now->objectName());
    });

    QMainWindow asker;
    asker.setWindowTitle(QStringLiteral("Asker"));
    asker.resize(400, 300);
    QTimer::singleShot(0, [&] {
        static const QStringList dialogues{QStringLiteral("notice"),        QStringLiteral("question"),
                                           QStringLiteral("choice"),        QStringLiteral("notice-long"),
                                           QStringLiteral("question-long"), QStringLiteral("choice-long")};
        if (dialogues.contains(kind)) {
            asker.show();
            watchCopies(dialogueOf(kind));
            askAgainAndAgain(&asker, kind);
        } else if (kind == QStringLiteral("error") || kind == QStringLiteral("error-long")) {
            WLogMessage &window = WLogMessage::instance();
            window.ShowMe(kind == QStringLiteral("error")
                              ? QStringLiteral("Databases.Test: DB engine error... 5: locked")
                              : QStringLiteral("Move the file out of the folder, then copy a whole backup in "
                                               "its place. ")
                                    .repeated(25));
            watchErrorWindow(&window);
        } else if (kind == QStringLiteral("fatal") || kind == QStringLiteral("fatal-large")) {
            if (kind == QStringLiteral("fatal-large")) {
                QFont large = QApplication::font();
                large.setPixelSize(40);
                QApplication::setFont(large);
            }
            watchErrorWindow(&WLogQuitAppMessage::instance());
        } else {
            report(QStringLiteral("unknown window ") + kind);
            QCoreApplication::exit(2);
        }
    });
    return application.exec();
}
