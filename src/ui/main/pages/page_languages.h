#pragma once

#include "app/app.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/wmain_page.h"

#include <QHash>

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
    Q_INVOKABLE bool Tab6TARecordOptInConfirmationBody_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TARecordOptInConfirmationBody").act(hit);
    }
    Q_INVOKABLE void Tab6TARecordOptInConfirmationBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordOptInConfirmationBody_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TARecordOptInConfirmationBody").construct(base, x, y);
    }
    Q_INVOKABLE void Tab6TFRecordOptInConfirmationSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordOptInConfirmationSubject_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TFRecordOptInConfirmationSubject").act(hit);
    }
    Q_INVOKABLE bool Tab6TFRecordOptInConfirmationSubject_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TFRecordOptInConfirmationSubject").construct(base, x, y);
    }
    Q_INVOKABLE void Tab6TARecordWelcomeBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordWelcomeBody_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TARecordWelcomeBody").act(hit);
    }
    Q_INVOKABLE bool Tab6TARecordWelcomeBody_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TARecordWelcomeBody").construct(base, x, y);
    }
    Q_INVOKABLE void Tab6TFRecordWelcomeSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordWelcomeSubject_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TFRecordWelcomeSubject").act(hit);
    }
    Q_INVOKABLE bool Tab6TFRecordWelcomeSubject_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TFRecordWelcomeSubject").construct(base, x, y);
    }
    Q_INVOKABLE void Tab6TFRecordOptOutConfirmationSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordOptOutConfirmationSubject_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TFRecordOptOutConfirmationSubject").act(hit);
    }
    Q_INVOKABLE bool Tab6TFRecordOptOutConfirmationSubject_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TFRecordOptOutConfirmationSubject").construct(base, x, y);
    }
    Q_INVOKABLE bool Tab6TARecordOptOutConfirmationBody_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TARecordOptOutConfirmationBody").act(hit);
    }
    Q_INVOKABLE void Tab6TARecordOptOutConfirmationBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordOptOutConfirmationBody_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TARecordOptOutConfirmationBody").construct(base, x, y);
    }
    Q_INVOKABLE void Tab6TFRecordGoodbyeSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordGoodbyeSubject_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TFRecordGoodbyeSubject").act(hit);
    }
    Q_INVOKABLE bool Tab6TFRecordGoodbyeSubject_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TFRecordGoodbyeSubject").construct(base, x, y);
    }
    Q_INVOKABLE void Tab6TARecordGoodbyeBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordGoodbyeBody_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TARecordGoodbyeBody").construct(base, x, y);
    }
    Q_INVOKABLE bool Tab6TARecordGoodbyeBody_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TARecordGoodbyeBody").act(hit);
    }
    Q_INVOKABLE void Tab6TFRecordErrorNotificationSubject_TextChange();
    Q_INVOKABLE bool Tab6TFRecordErrorNotificationSubject_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TFRecordErrorNotificationSubject").act(hit);
    }
    Q_INVOKABLE bool Tab6TFRecordErrorNotificationSubject_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TFRecordErrorNotificationSubject").construct(base, x, y);
    }
    Q_INVOKABLE void Tab6TARecordErrorNotificationBody_TextChange();
    Q_INVOKABLE bool Tab6TARecordErrorNotificationBody_ConstructContextualMenu(QMenu *base, int x, int y)
    {
        return tagMenu("Tab6TARecordErrorNotificationBody").construct(base, x, y);
    }
    Q_INVOKABLE bool Tab6TARecordErrorNotificationBody_ContextualMenuAction(QAction *hit)
    {
        return tagMenu("Tab6TARecordErrorNotificationBody").act(hit);
    }
    Q_INVOKABLE void Tab6TFRecordLabel_TextChange();
    Q_INVOKABLE void Tab6CSignForm_Paint(QPainter *g);
    // The tasks menu's entries: default language, link validation, preview.
    Q_INVOKABLE void Tab6BBTasks_Open();
    // Runs the chosen task on the shown language, then reads the language back into the form.
    Q_INVOKABLE void Tab6BBTasks_Action();

private:
    // Takes the system-mail fields' command-tag menus, which their handlers then run.
    void installTagMenus();
    // The command-tag menu of a system-mail field (by its name in the window), kept from controlsBuilt.
    const CommandTagMenu &tagMenu(const char *field) const;

    QHash<QString, CommandTagMenu> m_tagMenus;
};

} // namespace zelt::ui
