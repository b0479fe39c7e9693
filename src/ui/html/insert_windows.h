#pragma once

#include "ui/html/insert_windows_texts.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <span>

class QLabel;
class QLineEdit;
class QTimer;

namespace zelt::ui::layout {
struct ControlRow;
}

namespace zelt::ui::html {

class LinkCheck;
class ProgressWheel;

// The frame of the four HTML helper windows: a fixed-size grey content area under the application's
// menu bar, its controls built from a layout table with their handlers bound by name on the window.
// The window writes GlobalGUI::Data once, just before it closes: Insert writes the fields joined by
// "|" (insert()); every other way out (Cancel, Escape, the close box) writes "Cancel". Return presses
// no button.
class HTMLHelperWindow : public QDialog
{
    Q_OBJECT

public:
    // A control of the window by name, nullptr when there is none.
    QWidget *control(const QString &name) const;
    template <typename T> T *control(const QString &name) const { return qobject_cast<T *>(control(name)); }
    // What the build could not do; empty when the window is complete.
    QStringList buildProblems() const { return m_problems; }

    Q_INVOKABLE void BBCancel_Action();

protected:
    HTMLHelperWindow(const QString &name, QSize size);
    // Builds the controls of the layout table on the content area and binds their events to the
    // handlers named after them; the most derived class calls it from its constructor, so every
    // handler is found.
    virtual void build(std::span<const layout::ControlRow> rows);
    QWidget *content() const { return m_content; }
    // Writes the hand-back and closes the window.
    void insert(const QString &handBack);
    void reject() override;
    // Makes a text field a number field: digits only (typed, pasted or dropped), an emptied field gets
    // refill back when a key is released, Return does nothing.
    void makeNumberField(const QString &field, const QString &refill);
    // One step of a number field's "+" or "-": "+" adds step; "-" subtracts it only while the number
    // is greater than floor.
    void stepUp(const QString &field, quint64 step);
    void stepDown(const QString &field, quint64 step, quint64 floor);
    QString text(const QString &field) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_content = nullptr;
    QHash<QString, QWidget *> m_controls;
    QHash<QObject *, QString> m_refills;
    QStringList m_problems;
};

// The frame of the image and link windows: the address row with Validate, the result line and its
// busy wheel, and the address check. Validate completes the fields, shows the blue notice and starts
// a check of the address; a 100 ms poller shows the wheel from its first tick and, once the check has
// ended, its verdict (green success, red error, grey time-out), enables Validate again and stops. Only
// the latest check is shown: a new one aborts the older request, and closing the window aborts its
// request.
class LinkWindow : public HTMLHelperWindow
{
    Q_OBJECT

public:
    // The check of the address (for tests).
    LinkCheck &linkCheck() const { return *m_check; }

    Q_INVOKABLE void TFLink_TextChange();
    Q_INVOKABLE void BBVerifyLink_Action();
    // The poller's tick.
    void TimerVerifyLink_Action();

protected:
    LinkWindow(const QString &name, QSize size, QString resultOkay, QString resultError);
    // The layout's controls, then the busy wheel beside the empty result line.
    void build(std::span<const layout::ControlRow> rows) override;
    // Completes the fields in place: the address rule, then the window's own empty fields.
    virtual void VerifyUserInput() = 0;
    void completeAddress();
    // Empties the result line and makes its colour red.
    void clearResult();

private:
    void showResult(const QString &text, const QColor &colour);

    QString m_resultOkay;
    QString m_resultError;
    LinkCheck *m_check;
    QTimer *m_timer;
    ProgressWheel *m_wheel = nullptr;
};

} // namespace zelt::ui::html

// The image helper window: address, height, width, border, alternative text.
class WHTMLInsertImage : public zelt::ui::html::LinkWindow
{
    Q_OBJECT

public:
    WHTMLInsertImage();

    ZELT_WHTMLINSERTIMAGE_TEXTS(ZELT_HTML_WINDOW_TEXT_GETTER_DECLARATION)

    Q_INVOKABLE void BBInsert_Action();
    Q_INVOKABLE void TFAltText_TextChange();
    Q_INVOKABLE void TFHeight_TextChange();
    Q_INVOKABLE void TFWidth_TextChange();
    Q_INVOKABLE void TFBorder_TextChange();
    Q_INVOKABLE void BBHeightPlus_Action();
    Q_INVOKABLE void BBHeightMinus_Action();
    Q_INVOKABLE void BBWidthPlus_Action();
    Q_INVOKABLE void BBWidthMinus_Action();
    Q_INVOKABLE void BBBorderPlus_Action();
    Q_INVOKABLE void BBBorderMinus_Action();

    void VerifyUserInput() override;
};

// The link helper window: address, linked text, target, title.
class WHTMLInsertLink : public zelt::ui::html::LinkWindow
{
    Q_OBJECT

public:
    WHTMLInsertLink();

    ZELT_WHTMLINSERTLINK_TEXTS(ZELT_HTML_WINDOW_TEXT_GETTER_DECLARATION)

    Q_INVOKABLE void BBInsert_Action();
    Q_INVOKABLE void TFLinkText_TextChange();
    Q_INVOKABLE void TFTitle_TextChange();

    void VerifyUserInput() override;
};

// The table helper window: rows, columns, border, cell spacing, cell padding.
class WHTMLInsertTable : public zelt::ui::html::HTMLHelperWindow
{
    Q_OBJECT

public:
    WHTMLInsertTable();

    ZELT_WHTMLINSERTTABLE_TEXTS(ZELT_HTML_WINDOW_TEXT_GETTER_DECLARATION)

    // Does nothing.
    void ShowMe(const QString &) {}

    Q_INVOKABLE void BBInsert_Action();
    Q_INVOKABLE void BBRowsPlus_Action();
    Q_INVOKABLE void BBRowsMinus_Action();
    Q_INVOKABLE void BBColumnsPlus_Action();
    Q_INVOKABLE void BBColumnsMinus_Action();
    Q_INVOKABLE void BBBorderPlus_Action();
    Q_INVOKABLE void BBBorderMinus_Action();
    Q_INVOKABLE void BBCellSpacingPlus_Action();
    Q_INVOKABLE void BBCellSpacingMinus_Action();
    Q_INVOKABLE void BBCellPaddingPlus_Action();
    Q_INVOKABLE void BBCellPaddingMinus_Action();
};

// The list helper window: list type (unordered, ordered) and number of items.
class WHTMLInsertList : public zelt::ui::html::HTMLHelperWindow
{
    Q_OBJECT

public:
    WHTMLInsertList();

    ZELT_WHTMLINSERTLIST_TEXTS(ZELT_HTML_WINDOW_TEXT_GETTER_DECLARATION)

    Q_INVOKABLE void BBInsert_Action();
    Q_INVOKABLE void BBEntriesPlus_Action();
    Q_INVOKABLE void BBEntriesMinus_Action();
};
