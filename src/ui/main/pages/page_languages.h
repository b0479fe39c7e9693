#pragma once

#include "app/app.h"
#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 6, Languages: the languages and their five system mails.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageLanguages : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    // The sign's evaluation runs wherever the record routines repaint it.
    void controlsBuilt() override;

    // Rows alternate grey and white; the list then draws the cell's text over it.
    Q_INVOKABLE bool Tab6LBRecords_CellBackgroundPaint(QPainter *g, const QRect &cell, int row, int)
    {
        return paintAlternateRow(g, cell, row);
    }
    // Loads the clicked row's language, asking first over unsaved edits; true: the click is consumed.
    Q_INVOKABLE bool Tab6LBRecords_CellClick(int row, int column, int x, int y);
    Q_INVOKABLE void Tab6LBRecords_KeyUp(const QString &key);
    // Shows the add dialog (its open one brought to the front).
    Q_INVOKABLE void Tab6BBAddRecord_Action() { App::ShowWindow(QStringLiteral("WAddLanguage")); }
    Q_INVOKABLE void Tab6BBDeleteRecord_Action();
    Q_INVOKABLE void Tab6BBResetRecord_Action();
    // Saves the form (the record pages' one Save routine).
    Q_INVOKABLE void Tab6BBUpdateRecord_Action();
    Q_INVOKABLE bool Tab6TARecordOptInConfirmationBody_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE void Tab6TARecordOptInConfirmationBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordOptInConfirmationBody_ConstructContextualMenu(QMenu *, int, int)
    {
        return false;
    }
    Q_INVOKABLE void Tab6TFRecordOptInConfirmationSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordOptInConfirmationSubject_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE bool Tab6TFRecordOptInConfirmationSubject_ConstructContextualMenu(QMenu *, int, int)
    {
        return false;
    }
    Q_INVOKABLE void Tab6TARecordWelcomeBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordWelcomeBody_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE bool Tab6TARecordWelcomeBody_ConstructContextualMenu(QMenu *, int, int) { return false; }
    Q_INVOKABLE void Tab6TFRecordWelcomeSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordWelcomeSubject_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE bool Tab6TFRecordWelcomeSubject_ConstructContextualMenu(QMenu *, int, int) { return false; }
    Q_INVOKABLE void Tab6TFRecordOptOutConfirmationSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordOptOutConfirmationSubject_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE bool Tab6TFRecordOptOutConfirmationSubject_ConstructContextualMenu(QMenu *, int, int)
    {
        return false;
    }
    Q_INVOKABLE bool Tab6TARecordOptOutConfirmationBody_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE void Tab6TARecordOptOutConfirmationBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordOptOutConfirmationBody_ConstructContextualMenu(QMenu *, int, int)
    {
        return false;
    }
    Q_INVOKABLE void Tab6TFRecordGoodbyeSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordGoodbyeSubject_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE bool Tab6TFRecordGoodbyeSubject_ConstructContextualMenu(QMenu *, int, int) { return false; }
    Q_INVOKABLE void Tab6TARecordGoodbyeBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordGoodbyeBody_ConstructContextualMenu(QMenu *, int, int) { return false; }
    Q_INVOKABLE bool Tab6TARecordGoodbyeBody_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE void Tab6TFRecordErrorNotificationSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordErrorNotificationSubject_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE bool Tab6TFRecordErrorNotificationSubject_ConstructContextualMenu(QMenu *, int, int)
    {
        return false;
    }
    Q_INVOKABLE void Tab6TARecordErrorNotificationBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordErrorNotificationBody_ConstructContextualMenu(QMenu *, int, int)
    {
        return false;
    }
    Q_INVOKABLE bool Tab6TARecordErrorNotificationBody_ContextualMenuAction(QAction *) { return false; }
    Q_INVOKABLE void Tab6TFRecordLabel_TextChange();
    Q_INVOKABLE void Tab6CSignForm_Paint(QPainter *g);
    Q_INVOKABLE void Tab6BBTasks_Open() {}
    Q_INVOKABLE void Tab6BBTasks_Action() {}
};

} // namespace zelt::ui
