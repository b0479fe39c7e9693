#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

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
// "BBAction2" cancels) and notes each headline. A progress window is no question and is let be. A question
// beyond the list, or one without the named button, is cancelled; where the test expects none such
// (Unexpected::Fail), it also fails the test at once, naming the question, so that a test meeting a notice
// it does not expect ends with that notice named instead of waiting for its time to run out.
class Answers
{
public:
    enum class Unexpected
    {
        Cancel,
        Fail,
    };

    explicit Answers(QStringList buttons, Unexpected unexpected = Unexpected::Cancel)
        : m_buttons(std::move(buttons))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, unexpected] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal->objectName() == QLatin1String("WWorkProgress"))
                return;
            const auto *headline = modal->findChild<QLabel *>(QStringLiteral("LHeadline"));
            const auto *message = modal->findChild<QLabel *>(QStringLiteral("LMessage"));
            m_asked.append(headline ? headline->text() : modal->objectName());
            m_messages.append(message ? message->text() : QString());
            const QString name = m_buttons.isEmpty() ? QString() : m_buttons.takeFirst();
            if (auto *button = name.isEmpty() ? nullptr : modal->findChild<QAbstractButton *>(name)) {
                button->click();
                return;
            }
            if (unexpected == Unexpected::Fail)
                ADD_FAILURE() << "a question the test does not expect"
                              << (name.isEmpty() ? std::string() : " (no button " + name.toStdString() + ")")
                              << ": " << m_asked.last().toStdString() << " | "
                              << m_messages.last().toStdString();
            cancel(modal);
        });
        m_timer.start(10);
    }
    QStringList asked() const { return m_asked; }
    // The message of each question asked, in the same order.
    QStringList messages() const { return m_messages; }

private:
    // Cancels the question: its cancelling button, else its only one, else the dialog is rejected.
    static void cancel(QWidget *modal)
    {
        for (const char *name : {"BBAction2", "BBCancel", "BBAction"}) {
            if (auto *button = modal->findChild<QAbstractButton *>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    QTimer m_timer;
    QStringList m_buttons;
    QStringList m_asked;
    QStringList m_messages;
};

} // namespace zelt::test
