#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace zelt::test {

// While it lives, answers every modal window that comes up with its cancelling button ("BBCancel", else
// the second of two buttons, else the only one; a dialog without them is rejected), so the code that
// opened it goes on. Each window answered is noted as its object name and, where it has one, its
// headline ("WName: headline").
class ModalAnswerer
{
public:
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            for (const char *name : {"BBCancel", "BBAction2", "BBAction"}) {
                if (auto *button = modal->findChild<QAbstractButton *>(QLatin1String(name))) {
                    const auto *headline = modal->findChild<QLabel *>(QStringLiteral("LHeadline"));
                    m_answered.append(modal->objectName() + QStringLiteral(": ") +
                                      (headline ? headline->text() : QString()));
                    button->click();
                    return;
                }
            }
            // A dialog of the platform (a file dialog, the colour picker) is cancelled.
            if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                m_answered.append(modal->objectName() + QStringLiteral(": "));
                dialog->reject();
            }
        });
        m_timer.start(10);
    }

    // The windows answered so far, in order.
    QStringList answered() const { return m_answered; }

private:
    QTimer m_timer;
    QStringList m_answered;
};

// Answers the questions that come up, in order, by the named buttons ("BBAction1" goes ahead,
// "BBAction2" cancels) and notes each headline; a question beyond the list is cancelled.
class Answers
{
public:
    explicit Answers(QStringList buttons) : m_buttons(std::move(buttons))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            const QString name = m_buttons.isEmpty() ? QStringLiteral("BBAction2") : m_buttons.takeFirst();
            auto *button = modal->findChild<QAbstractButton *>(name);
            const auto *headline = modal->findChild<QLabel *>(QStringLiteral("LHeadline"));
            const auto *message = modal->findChild<QLabel *>(QStringLiteral("LMessage"));
            m_asked.append(headline ? headline->text() : modal->objectName());
            m_messages.append(message ? message->text() : QString());
            if (button)
                button->click();
        });
        m_timer.start(10);
    }
    QStringList asked() const { return m_asked; }
    // The message of each question asked, in the same order.
    QStringList messages() const { return m_messages; }

private:
    QTimer m_timer;
    QStringList m_buttons;
    QStringList m_asked;
    QStringList m_messages;
};

} // namespace zelt::test
