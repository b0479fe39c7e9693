#pragma once

#include "ui/main/layout_table.h"

#include <QMutex>
#include <QObject>
#include <QRect>
#include <QStringList>

class QWidget;
class WMain;

namespace zelt::test {

// The control's rectangle in the coordinates of the window's content area (the layout's coordinates).
QRect inContent(const WMain &window, const QWidget *control);

// Shows the pages that hold control: TPContents and every nested panel on the way.
void bringToFront(QWidget *control);

// The row of the layout table for name; the test fails when there is none.
const ui::layout::ControlRow &layoutRow(const QString &name);

// A local TCP port nothing listens on: a connection to it is refused at once.
quint16 closedPort();

// The handlers the window calls, by name, from any thread.
class HandlerLog : public QObject
{
public:
    explicit HandlerLog(const WMain &window);

    int count(const QString &handler) const;
    QStringList names() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_names;
};

} // namespace zelt::test
