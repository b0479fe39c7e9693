#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include <memory>

class QPrinter;
class QTimer;

namespace zelt::ui {
struct BuiltControls;
}

// WViewLogs: shows the active log or one of its three backups, counts its entries, warnings and errors,
// reloads the active log every five seconds when it changed, and saves or prints the shown text. One
// window, not modal.
class WViewLogs : public QMainWindow
{
    Q_OBJECT

public:
    // The most of a log file the window reads: a larger one shows its end, below a line that says so.
    static constexpr qint64 kMaxShownBytes = 4 * 1024 * 1024;

    static WViewLogs &instance();
    static WViewLogs *current();
    static void showWindow();

#define ZELT_VIEW_LOGS_TEXT(Name) static QString Name(const QString &language = QString());
    ZELT_VIEW_LOGS_TEXT(SayWindowHeadline)
    ZELT_VIEW_LOGS_TEXT(SayCurrentLog)
    ZELT_VIEW_LOGS_TEXT(SayLog1)
    ZELT_VIEW_LOGS_TEXT(SayLog2)
    ZELT_VIEW_LOGS_TEXT(SayLog3)
    ZELT_VIEW_LOGS_TEXT(SaySave)
    ZELT_VIEW_LOGS_TEXT(SayLSummary1)
    ZELT_VIEW_LOGS_TEXT(SayLSummary2)
    ZELT_VIEW_LOGS_TEXT(SayLSummary3)
    ZELT_VIEW_LOGS_TEXT(SaySaveDialogTitle)
    ZELT_VIEW_LOGS_TEXT(SayShowsEndOnly)
#undef ZELT_VIEW_LOGS_TEXT

    Q_INVOKABLE void PMAvailableLogs_Open();
    Q_INVOKABLE void PMAvailableLogs_Change();
    Q_INVOKABLE void TALogContents_TextChange();
    Q_INVOKABLE void BBSave_Action();
    Q_INVOKABLE void BBPrint_Action();
    Q_INVOKABLE void BBCancel_Action();
    void TimerUpdateWindow_Action();

    // Writes the shown text to path as UTF-8; a failure is logged and shown. One of the program's own
    // files is refused with a notice and left alone. The save dialog calls it.
    bool saveCopy(const QString &path);
    void printTo(QPrinter &printer) const;

    ~WViewLogs() override;

private:
    WViewLogs();
    // Loads log file n into the text area; false (and a notice) when it cannot be read.
    bool load(int number, bool keepView);

    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    QTimer *m_timer = nullptr;
    int m_loadedNumber = -1;
    qint64 m_loadedSize = -1;
    QDateTime m_loadedModified;
    QString m_shownText; // the log text last loaded into the area (without the line on a cut log)
};
