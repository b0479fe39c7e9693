#pragma once

#include "app/app.h"
#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 4, Mailing Lists: the list records and their form.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageMailingLists : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    // The sign's evaluation runs wherever the record routines repaint it.
    void controlsBuilt() override;

    // Shows the add dialog (its open one brought to the front).
    Q_INVOKABLE void Tab4BBAddRecord_Action() { App::ShowWindow(QStringLiteral("WAddList")); }
    Q_INVOKABLE void Tab4BBDeleteRecord_Action();
    // Sets the list's column headings.
    Q_INVOKABLE void Tab4LBRecords_Open();
    // Rows alternate grey and white; the list then draws the cell's text over it.
    Q_INVOKABLE bool Tab4LBRecords_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int)
    {
        return paintAlternateRow(g, cell, row);
    }
    // Loads the clicked row's list, asking first over unsaved edits; true: the click is consumed.
    Q_INVOKABLE bool Tab4LBRecords_CellClick(int row, int column, int x, int y);
    Q_INVOKABLE void Tab4LBRecords_KeyUp(const QString &key);
    Q_INVOKABLE void Tab4BBResetRecord_Action();
    // Saves the form (the record pages' one Save routine).
    Q_INVOKABLE void Tab4BBUpdateRecord_Action();
    Q_INVOKABLE void Tab4CSignForm_Paint(QPainter *g);
    Q_INVOKABLE void Tab4TAListDescription_TextChange();
    Q_INVOKABLE void Tab4CBInternalList_Action();
    Q_INVOKABLE void Tab4TFRecordLabel_TextChange();
    // The tasks menu's entries: merge, duplicate, subscribe all, remove all.
    Q_INVOKABLE void Tab4BBTasks_Open();
    // Runs the chosen task on the shown list.
    Q_INVOKABLE void Tab4BBTasks_Action();
    Q_INVOKABLE void Tab4CBOptionsSendWelcome_Action();
    Q_INVOKABLE void Tab4CBOptionsSendGoodbye_Action();
    Q_INVOKABLE void Tab4CBOptionsRequireOptOut_Action();
};

} // namespace zelt::ui
