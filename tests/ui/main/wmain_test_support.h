#pragma once

#include "ui/main/layout_table.h"
#include "ui/main/wmain.h"

#include <QMutex>
#include <QObject>
#include <QRect>
#include <QStringList>

class QWidget;

namespace zelt::test {

// Shows the main window as the program's start does and waits until every page has had its first
// fill, which follows the window's first paint. False when the fills did not end.
bool showWithPagesFilled(WMain &window);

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
