#pragma once

#include "contents_fixture.h"
#include "wmain_test_support.h"

#include "platform/log.h"
#include "ui/common/controls.h"
#include "ui/dialogs/register_dialogs.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace zelt::test {

// Answers the next modal window that comes up: act gets it (and clicks what it wants). Noted: the
// modal window's object name.
class NextModal
{
public:
    explicit NextModal(std::function<void(QWidget *modal)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            m_timer.stop();
            m_seen = modal->objectName();
            m_act(modal);
        });
        m_timer.start(5);
    }
    QString seen() const { return m_seen; }

private:
    std::function<void(QWidget *)> m_act;
    QTimer m_timer;
    QString m_seen;
};

// Clicks a button of the next modal window by name.
inline std::unique_ptr<NextModal> clickInNextModal(const QString &button)
{
    return std::make_unique<NextModal>([button](QWidget *modal) {
        if (auto *found = modal->findChild<QAbstractButton *>(button))
            found->click();
    });
}

// The texts of a list's column, in the order shown.
inline QStringList column(const ui::ListBox *list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, column).data().toString());
    return texts;
}

inline QStringList comboRows(const QComboBox *popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows.append(popup->itemText(i));
    return rows;
}

// Lets a closed dialog be deleted.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

inline QString logText()
{
    QFile file(MyLog::logFilePath(0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Databases emptied of their sample rows, the dialogs registered and the main window open.
class DialogsTest : public ContentsDatabases
{
protected:
    void SetUp() override
    {
        ContentsDatabases::SetUp();
        ui::RegisterDialogWindows();
    }
    void TearDown() override
    {
        // Nothing a test left open asks a question on the way out.
        App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != main.get())
                window->close();
        }
        QApplication::processEvents();
        main.reset();
        App::DataExchange().reset();
        ContentsDatabases::TearDown();
    }
    void openMain()
    {
        main = std::make_unique<WMain>();
        ASSERT_TRUE(zelt::test::showWithPagesFilled(*main));
    }
    template <typename T = QWidget> T *mainControl(const char *name) const
    {
        return main->control<T>(QString::fromLatin1(name));
    }

    std::unique_ptr<WMain> main;
};

} // namespace zelt::test
