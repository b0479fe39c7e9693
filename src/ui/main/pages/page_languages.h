#pragma once

#include "app/app.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/wmain_page.h"

#include <QHash>

namespace zelt::ui {

// The three handlers of a system-mail field: its text change, and its command-tag menu's construction and
// chosen entry, run from the menu the page keeps for it.
#define ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Field)                                                               \
    Q_INVOKABLE void Field##_TextChange();                                                                   \
    ZELT_COMMAND_TAG_MENU_HANDLERS(Field, tagMenu(#Field))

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
    // The system-mail fields, subject and body of each mail in the order of the tab pages.
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TFRecordOptInConfirmationSubject)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TARecordOptInConfirmationBody)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TFRecordWelcomeSubject)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TARecordWelcomeBody)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TFRecordOptOutConfirmationSubject)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TARecordOptOutConfirmationBody)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TFRecordGoodbyeSubject)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TARecordGoodbyeBody)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TFRecordErrorNotificationSubject)
    ZELT_SYSTEM_MAIL_FIELD_HANDLERS(Tab6TARecordErrorNotificationBody)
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

#undef ZELT_SYSTEM_MAIL_FIELD_HANDLERS

} // namespace zelt::ui
