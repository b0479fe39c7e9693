#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

// Answers every question that comes up while it lives with its first button ("Delete", "Proceed"), so a
// benchmark can press a button whose routine asks before it acts.
class FirstButtonAnswerer
{
public:
    FirstButtonAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *button = modal->findChild<QAbstractButton *>(QStringLiteral("BBAction1")))
                    button->click();
            }
        });
        m_timer.start(1);
    }

private:
    QTimer m_timer;
};
