#pragma once

#include <QMainWindow>
#include <QRect>
#include <QMap>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;

namespace zelt::ui {
struct BuiltControls;
}

// WMailingRecipients: the recipients of one archived mailing with their delivery state, a statistics
// line, and the list printed or exported grouped by state. A new window for every use; it shows the
// snapshot handed to ShowMe and is never refreshed.
class WMailingRecipients : public QMainWindow
{
    Q_OBJECT

public:
    // Address -> state word (Say1::Okay, Say1::Pending or Say1::Error in the current language); the
    // list, the groups and the export follow the map's order.
    using Recipients = QMap<QString, QString>;

    // Creates the window and shows it; ShowMe fills it. It deletes itself when closed.
    explicit WMailingRecipients(QWidget *parent = nullptr);
    ~WMailingRecipients() override;

    // Creates a new window, shows it and fills it: what the archive page does for every use.
    static WMailingRecipients *Open(const Recipients &recipients, const QString &mailsTotal,
                                    const QString &mailsSent, const QString &redidazAtatus,
                                    const QString &mailingOrigin);

    // Stores the mailing's recipients and counts, lists one row per recipient whose value is a state
    // word, writes the statistics line and enables the tasks button when there are rows.
    void ShowMe(const Recipients &recipients, const QString &mailsTotal, const QString &mailsSent,
                const QString &redidazAtatus, const QString &mailingOrigin);

    static QString SayTitle(const QString &language = QString());
    static QString SayLBResults0(const QString &language = QString());
    static QString SayBBTasksMenu1(const QString &language = QString());
    static QString SayBBTasksMenu2(const QString &language = QString());
    static QString StatisticsTemplate(const QString &language = QString());

    Q_INVOKABLE void LBRecipients_Open();
    Q_INVOKABLE bool LBRecipients_CellBackgroundPaint(QPainter *g, QRect cell, int row, int column);
    Q_INVOKABLE bool LBRecipients_CellTextPaint(QPainter *g, int row, int column, int x, int y);
    Q_INVOKABLE void BBTasks_Open();
    Q_INVOKABLE void BBTasks_Action();
    Q_INVOKABLE void BBClose_Action();

    // The two tasks without their dialogs (the dialogs call them): print to printer, append to a file.
    // False (and the error logged and shown) when the export could not be written; false after a notice
    // when path is one of the program's own files, which is left alone.
    void printTo(QPrinter &printer) const;
    bool exportTo(const QString &path);

private:
    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
    Recipients m_recipients;
};
