#pragma once

#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 5, Mail Archive: the archived mailings and their bodies.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageMailArchive : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    // Sets the list's column headings.
    Q_INVOKABLE void Tab5LBRecords_Open();
    // Rows alternate grey and white; the list then draws the cell's text over it.
    Q_INVOKABLE bool Tab5LBRecords_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int)
    {
        return paintAlternateRow(g, cell, row);
    }
    // Shows the clicked row's mailing; false, so the list still selects.
    Q_INVOKABLE bool Tab5LBRecords_CellClick(int row, int, int, int);
    // Column 0 takes its colour from the model.
    Q_INVOKABLE bool Tab5LBRecords_CellTextPaint(QPainter *, int, int, int, int) { return false; }
    // Delete and Backspace delete the selected mailings; any other key shows the selected one.
    Q_INVOKABLE void Tab5LBRecords_KeyUp(const QString &key);
    Q_INVOKABLE void Tab5BBDeleteRecords_Action();
    Q_INVOKABLE void Tab5BBTasks_Action();
    Q_INVOKABLE void Tab5BBTasks_Open();
    Q_INVOKABLE void Tab5BBPreviewHTML_Action();

private:
    void showRow(int displayRow);
    // The tasks: each ends by enabling the tasks button again unless it handed the mailing to the
    // delivery engine.
    void saveAsTemplate();
    void showRecipients();
    void loadAsNewMailing();
    bool resume();
};

} // namespace zelt::ui
