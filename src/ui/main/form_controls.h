#pragma once

#include "ui/common/controls.h"
#include "ui/main/main_window_parts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <initializer_list>

// Small steps on the main window's record forms, by control name; a name the window lacks is passed
// over. Used by the record loads, saves, deletions and the template saving.
namespace zelt::ui::form {

inline void setEnabled(const MainWindowParts &window, std::initializer_list<const char *> names,
                       bool enabled = true)
{
    for (const char *name : names) {
        if (QWidget *control = window.control(QString::fromLatin1(name)))
            control->setEnabled(enabled);
    }
}

// The key texts a record list hands over for Delete and Backspace.
inline bool isDeleteKey(const QString &key)
{
    return key == QString(QChar(127)) || key == QString(QChar(8));
}

// Sets the text of a text field, a text area or a label.
inline void setText(const MainWindowParts &window, const char *name, const QString &text)
{
    QWidget *control = window.control(QString::fromLatin1(name));
    if (auto *field = qobject_cast<QLineEdit *>(control))
        field->setText(text);
    else if (auto *area = qobject_cast<QPlainTextEdit *>(control))
        area->setPlainText(text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
}

// The text of a text field or a text area; empty for another control.
inline QString text(const MainWindowParts &window, const char *name)
{
    QWidget *control = window.control(QString::fromLatin1(name));
    if (auto *field = qobject_cast<QLineEdit *>(control))
        return field->text();
    if (auto *area = qobject_cast<QPlainTextEdit *>(control))
        return area->toPlainText();
    return QString();
}

// The text of a pop-up's chosen row; empty when none is chosen.
inline QString popupText(const MainWindowParts &window, const char *name)
{
    const auto *popup = window.control<QComboBox>(QString::fromLatin1(name));
    return popup && popup->currentIndex() >= 0 ? popup->currentText() : QString();
}

// Whether a check box or radio button is on.
inline bool isChecked(const MainWindowParts &window, const char *name)
{
    const auto *button = window.control<QAbstractButton>(QString::fromLatin1(name));
    return button && button->isChecked();
}

// Sets a label's text colour and text and repaints it at once, so it shows before work that follows.
inline void setStatus(QLabel *label, const QColor &color, const QString &text)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setText(text);
    label->repaint();
}

// Sets a label's text, keeping its colour, and repaints it at once.
inline void setStatusText(const MainWindowParts &window, const char *name, const QString &text)
{
    if (auto *label = window.control<QLabel>(QString::fromLatin1(name))) {
        label->setText(text);
        label->repaint();
    }
}

// Brings a status sign up to date at once (its evaluation runs before the call returns), or repaints
// another control at once.
inline void repaintNow(const MainWindowParts &window, const char *name)
{
    QWidget *control = window.control(QString::fromLatin1(name));
    if (auto *canvas = qobject_cast<Canvas *>(control))
        canvas->evaluateNow();
    else if (control)
        control->repaint();
}

// The first row of a pop-up whose text equals text, letter case aside; -1 when none does.
inline int popupRowOf(const QComboBox &popup, const QString &text)
{
    for (int row = 0; row < popup.count(); ++row) {
        if (popup.itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

// The controls of one page, reached by name; a name the window lacks is skipped. Used by the page resets
// and refreshes.
class Controls
{
public:
    explicit Controls(MainWindowParts &window) : m_window(window) {}

    MainWindowParts &window() const { return m_window; }
    template <typename T> T *get(const char *name) const
    {
        return m_window.control<T>(QString::fromLatin1(name));
    }

    void disable(const char *name) const
    {
        if (QWidget *control = get<QWidget>(name))
            control->setEnabled(false);
    }
    void enable(const char *name) const
    {
        if (QWidget *control = get<QWidget>(name))
            control->setEnabled(true);
    }
    // Empties a text field, a text area or a label (its change handler runs).
    void empty(const char *name) const
    {
        if (auto *field = get<QLineEdit>(name))
            field->clear();
        else if (auto *area = get<QPlainTextEdit>(name))
            area->clear();
        else if (auto *label = get<QLabel>(name))
            label->clear();
    }
    // Adds rows to a pop-up and leaves none chosen. A pop-up chooses its first row by itself when rows
    // arrive; the user never saw that choice, so no change handler hears of it.
    void addPopupRows(const char *name, const QStringList &rows) const
    {
        auto *popup = get<QComboBox>(name);
        if (!popup)
            return;
        const bool blocked = popup->blockSignals(true);
        const int chosen = popup->currentIndex();
        popup->addItems(rows);
        popup->setCurrentIndex(chosen);
        popup->blockSignals(blocked);
    }
    // A status sign is evaluated at once; another control is repainted.
    void repaint(const char *name) const { refreshNow(get<QWidget>(name)); }

private:
    MainWindowParts &m_window;
};

} // namespace zelt::ui::form
