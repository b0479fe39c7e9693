/*
 * Gives the main-window tests ways to show WMain and wait for its first page fills, to place and
 * reveal controls against the layout table, to get a local port that refuses connections, and to
 * record which handlers the window runs. HandlerLog collects handler names through a direct
 * connection, so its slot runs on whichever thread emits, and its mutex guards the list for every
 * reader.
 */
#include "wmain_test_support.h"

#include "ui/common/controls.h"
#include "ui/common/handler_binding.h"
#include "ui/main/wmain.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace zelt::test {

bool showWithPagesFilled(WMain &window)
{
    window.show();
    // qWaitFor keeps handling events while it polls, so fills posted after the first paint still
    // run; gives up after 30 seconds.
    return QTest::qWaitFor([&window] { return !window.waitingPages(); }, 30000);
}

QRect inContent(const WMain &window, const QWidget *control)
{
    return QRect(control->mapTo(window.contentArea(), QPoint(0, 0)), control->size());
}

void bringToFront(QWidget *control)
{
    // child always stays the widget directly inside parent, so every TabPanel on the way up
    // selects the page that holds the control, the outer panels as well as the inner ones.
    for (QWidget *child = control, *parent = control->parentWidget(); parent;
         child = parent, parent = parent->parentWidget()) {
        if (auto *panel = qobject_cast<ui::TabPanel *>(parent)) {
            for (int i = 0; i < panel->pageCount(); ++i) {
                if (panel->page(i) == child)
                    panel->setValue(i);
            }
        }
    }
}

quint16 closedPort()
{
    // The system hands out a free port; once the listener is closed nothing answers on it.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

const ui::layout::ControlRow &layoutRow(const QString &name)
{
    for (const ui::layout::ControlRow &row : ui::layout::mainWindowControls()) {
        if (name == QLatin1String(row.name))
            return row;
    }
    ADD_FAILURE() << "no layout row " << name.toStdString();
    // The test is already marked failed; the first row is returned only because a reference must
    // be.
    return ui::layout::mainWindowControls().front();
}

HandlerLog::HandlerLog(const WMain &window)
{
    // A direct connection runs the lambda on the emitting thread, which is why every member takes
    // the mutex.
    connect(
        &window.handlerTrace(), &ui::HandlerTrace::invoked, this,
        [this](const QString &handler) {
            QMutexLocker lock(&m_mutex);
            m_names.append(handler);
        },
        Qt::DirectConnection);
}

int HandlerLog::count(const QString &handler) const
{
    QMutexLocker lock(&m_mutex);
    return int(m_names.count(handler));
}

QStringList HandlerLog::names() const
{
    QMutexLocker lock(&m_mutex);
    return m_names;
}

void HandlerLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_names.clear();
}

} // namespace zelt::test
