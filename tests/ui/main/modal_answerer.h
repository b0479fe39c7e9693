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
// the second of two buttons, else the only one; a dialog without them, such as a file dialog, is
// rejected), so the code that opened it goes on. Each window answered is noted as its object name and,
// where it has one, its headline ("WName: headline").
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
            // A standard dialog of the platform (a file dialog) is cancelled.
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

} // namespace zelt::test
