#pragma once

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace zelt::ui {
class MainWindowParts;
}

namespace zelt::ui {

// One page of the main window's tab panel: the page's controls lie on it, and its class holds the
// handlers of their events. A page reaches the window's other members through window().
class WMainPage : public QWidget
{
public:
    // A page of window, hidden on the window's content area until the tab panel takes it.
    explicit WMainPage(MainWindowParts &window);

    MainWindowParts &window() const { return m_window; }

    // Runs once, after every control of the window has been built and before the window opens.
    virtual void controlsBuilt() {}

protected:
    // What the record forms' change handlers do: the page (tabName) holds unsaved edits, and its status
    // sign repaints.
    void markUnsaved(const char *tabName, const char *sign) const;
    // Sets the column headings of the record list of that name, from column 0 on.
    void setListHeadings(const QString &list, const QStringList &headings) const;
    // Fills a record list's cell grey on an even row and white on an odd one; false, so the list still
    // draws the cell's text.
    static bool paintAlternateRow(QPainter *g, const QRect &cell, int row)
    {
        g->fillRect(cell, row % 2 == 1 ? QColor(255, 255, 255) : QColor(232, 232, 232));
        return false;
    }

private:
    MainWindowParts &m_window;
};

} // namespace zelt::ui
