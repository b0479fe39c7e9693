#pragma once

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

class WMain;

namespace zelt::ui {

// One page of the main window's tab panel: the page's controls lie on it, and its class holds the
// handlers of their events. A page reaches the window's other members through window().
class WMainPage : public QWidget
{
public:
    // A page of window, hidden on the window's content area until the tab panel takes it.
    explicit WMainPage(WMain &window);

    WMain &window() const { return m_window; }

private:
    WMain &m_window;
};

} // namespace zelt::ui
