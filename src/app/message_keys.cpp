#include "app/message_keys.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace {

// Sees the keys that no control of the window took: a key event goes from the focused control up to its
// window, and a shortcut's override too, before any shortcut of the menu is looked up.
class MessageKeys : public QObject
{
public:
    MessageKeys(QWidget *window, QLabel *message) : QObject(window), m_message(message) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool selectAll = key->matches(QKeySequence::SelectAll);
        const bool copy = key->matches(QKeySequence::Copy);
        if ((!selectAll && !copy) || !m_message)
            return QObject::eventFilter(watched, event);
        // Taken here, the key comes as a key press instead of running the menu's entry.
        key->accept();
        if (event->type() == QEvent::ShortcutOverride)
            return true;
        // The keyboard stays on the control that has it (a button, most often), so that the key after a copy
        // answers as it would have before it; the selection shows all the same.
        if (selectAll) {
            m_message->setSelection(0, int(m_message->text().size()));
        } else {
            QGuiApplication::clipboard()->setText(m_message->hasSelectedText() ? selectedLines()
                                                                               : m_message->text());
        }
        return true;
    }

private:
    // The selected part of the message, its line ends as in the message (a selection's text has a paragraph
    // separator for each).
    QString selectedLines() const
    {
        return m_message->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    QPointer<QLabel> m_message;
};

} // namespace

namespace App {

void makeMessageCopyable(QWidget *window, QLabel *message)
{
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The message takes the focus by a click, never by the tab key: the window's keyboard order stays its
    // buttons'.
    message->setFocusPolicy(Qt::ClickFocus);
    window->installEventFilter(new MessageKeys(window, message));
}

QScrollArea *newMessageArea(QWidget *window, QWidget *parent, QLabel **message)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("LMessageArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setFocusPolicy(Qt::NoFocus);
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("LMessage"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->setWidget(label);
    makeMessageCopyable(window, label);
    *message = label;
    return area;
}

void orderNoticeKeys(QWidget *window, const QList<QWidget *> &buttons)
{
    auto *area = window->findChild<QAbstractScrollArea *>(QStringLiteral("LMessageArea"));
    auto *message = area ? area->findChild<QLabel *>(QStringLiteral("LMessage")) : nullptr;
    // A window made without newMessageArea() keeps its own order.
    if (!message)
        return;
    // In the window's tab order the area comes right before its message (which the tab key passes over: only
    // a click gives it the keyboard) and the message right before the first button, so that from either the
    // tab key leads to that button; the other buttons follow. QWidget::setTabOrder() moves no control that
    // takes no focus, so the area, whose tab stop comes and goes with its scrolling, takes one while it is
    // placed.
    const Qt::FocusPolicy areaFocus = area->focusPolicy();
    area->setFocusPolicy(Qt::StrongFocus);
    QWidget *previous = area;
    for (QWidget *next : QList<QWidget *>{message} + buttons) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    area->setFocusPolicy(areaFocus);
}

} // namespace App
