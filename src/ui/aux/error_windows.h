#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The two windows that put errors in front of the user. Both are single instances, created visible on
// first use through their accessor; opening them never holds up the code that reported the error.
namespace zelt::ui {

// Makes the error windows reachable from the application core (the log's show flag opens WLogMessage,
// an unhandled error WLogQuitAppMessage). The executable calls it once at start-up.
void RegisterErrorWindows();

} // namespace zelt::ui

// The error notification window: shows the message of an entry logged with the show flag. The user
// goes on working (BBCancel) or asks to quit through the ordinary quit sequence (BBQuit).
class WLogMessage : public QDialog
{
    Q_OBJECT

public:
    // The open window, or a new one (created visible) when none is open.
    static WLogMessage &instance();
    // Whether the window is open now.
    static bool isOpen();

    // Puts the message, an empty line and the footer into LMessage; neither shows nor raises the window.
    void ShowMe(const QString &message);

    static QString SayWindowHeadline(const QString &language = QString());
    static QString SayHeadline(const QString &language = QString());
    static QString SayMessageFooter(const QString &language = QString());

private:
    WLogMessage();
    QLabel *m_message = nullptr;
};

// The fatal-error window: the application must stop; its one button BBQuit sets "ForcedQuit", logs
// the forced end and quits without any question.
class WLogQuitAppMessage : public QDialog
{
    Q_OBJECT

public:
    // The open window, or a new one (created visible) when none is open.
    static WLogQuitAppMessage &instance();
    static bool isOpen();

    // The texts are fixed: returns true and does nothing else.
    bool ShowMe();

    static QString SayWindowHeadline(const QString &language = QString());
    static QString SayHeadline(const QString &language = QString());
    static QString SayMessage(const QString &language = QString());

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    WLogQuitAppMessage();
};
