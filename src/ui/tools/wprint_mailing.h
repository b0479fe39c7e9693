#pragma once

#include <QDialog>
#include <QString>

namespace zelt::ui {
struct BuiltControls;
}

// WPrintMailing: the sheet of the main window that asks which body of a mailing to print. Made anew for
// every use, with the text body chosen.
class WPrintMailing : public QDialog
{
    Q_OBJECT

public:
    // Shows a new chooser modal to the main window and returns "Text", "HTML", or "2" on Cancel (and
    // when the window is closed without a button).
    static QString ShowMe();
    // The chooser while it is open, else nullptr.
    static WPrintMailing *current();

    static QString SayHeadline(const QString &language = QString());
    static QString SayTextBody(const QString &language = QString());
    static QString SayHTMLBody(const QString &language = QString());

    explicit WPrintMailing(QWidget *parent = nullptr);
    ~WPrintMailing() override;

    QString UserInput() const { return m_userInput; }

    Q_INVOKABLE void BBAction1_Action();
    Q_INVOKABLE void BBAction2_Action();

private:
    QString m_userInput;
    std::unique_ptr<zelt::ui::BuiltControls> m_controls;
};
