#pragma once

#include "app/app.h"
#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 3, User Profiles: the profile list, its filter, the bulk tasks and the profile form.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageUserProfiles : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    // The sign's evaluation runs wherever the record routines repaint it.
    void controlsBuilt() override;

    // Shows the add dialog (its open one brought to the front).
    Q_INVOKABLE void Tab3BBAddRecord_Action() { App::ShowWindow(QStringLiteral("WAddUserProfile")); }
    Q_INVOKABLE void Tab3BBDeleteRecords_Action();
    // Sets the list's column headings.
    Q_INVOKABLE void Tab3LBRecords_Open();
    // Rows alternate grey and white; the list then draws the cell's text over it.
    Q_INVOKABLE bool Tab3LBRecords_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int)
    {
        return paintAlternateRow(g, cell, row);
    }
    Q_INVOKABLE bool Tab3LBRecords_CellTextPaint(QPainter *, int, int, int, int) { return false; }
    // Loads the clicked row's profile, asking first over unsaved edits; true: the click is consumed.
    Q_INVOKABLE bool Tab3LBRecords_CellClick(int row, int column, int x, int y);
    Q_INVOKABLE bool Tab3LBRecords_CompareRows(int, int, int, int *) { return false; }
    Q_INVOKABLE void Tab3LBRecords_KeyUp(const QString &key);
    // The tasks menu's six bulk tasks on the marked profiles.
    Q_INVOKABLE void Tab3BBTasks_Open();
    Q_INVOKABLE void Tab3BBTasks_Action();
    Q_INVOKABLE void Tab3TFRecordEMail_TextChange();
    Q_INVOKABLE void Tab3TFRecordFirstName_TextChange();
    Q_INVOKABLE void Tab3TFRecordLastName_TextChange();
    // Saves the form (the record pages' one Save routine).
    Q_INVOKABLE void Tab3BBUpdateRecord_Action();
    Q_INVOKABLE void Tab3BBResetRecord_Action();
    Q_INVOKABLE void Tab3PMRecordStatus_Open();
    Q_INVOKABLE void Tab3PMRecordStatus_Change();
    Q_INVOKABLE void Tab3PMRecordLanguage_Change();
    Q_INVOKABLE void Tab3TFRecordCustom3_TextChange();
    Q_INVOKABLE void Tab3STRecordCustom3_Open() { showCustomCaption(3); }
    Q_INVOKABLE void Tab3TFRecordCustom2_TextChange();
    Q_INVOKABLE void Tab3TFRecordCustom1_TextChange();
    Q_INVOKABLE void Tab3STRecordCustom2_Open() { showCustomCaption(2); }
    Q_INVOKABLE void Tab3STRecordCustom1_Open() { showCustomCaption(1); }
    Q_INVOKABLE void Tab3TFRecordCustom4_TextChange();
    Q_INVOKABLE void Tab3STRecordCustom4_Open() { showCustomCaption(4); }
    Q_INVOKABLE void Tab3TFRecordCustom5_TextChange();
    Q_INVOKABLE void Tab3STRecordCustom5_Open() { showCustomCaption(5); }
    Q_INVOKABLE void Tab3STRecordCustom6_Open() { showCustomCaption(6); }
    Q_INVOKABLE void Tab3TFRecordCustom6_TextChange();
    Q_INVOKABLE void Tab3TFRecordSalutation_TextChange();
    Q_INVOKABLE void Tab3CSignForm_Paint(QPainter *g);
    Q_INVOKABLE bool Tab3LBRecordLists_CellClick(int row, int column, int x, int y);
    // The filter row: operators offered for the chosen target, Search enabled by the text, a search
    // or predefined filter showing the found profiles, and the way back to every profile.
    Q_INVOKABLE void Tab3PMFilterTarget_Change();
    Q_INVOKABLE void Tab3BBFilterReset_Action();
    Q_INVOKABLE void Tab3BBFilterActions_Action();
    Q_INVOKABLE void Tab3BBFilterActions_Open();
    Q_INVOKABLE void Tab3BBFilterSearch_Action();
    Q_INVOKABLE void Tab3TFFilterSearch_TextChange();

private:
    // The configured caption of custom field number (1-6), when one is configured.
    void showCustomCaption(int number) const;
};

} // namespace zelt::ui
