/*
 * Maps each add-record window's name to an opener through App::SetWindowOpener, installs one
 * PickerWindows object as the pages' record pickers, and gives Databases a callback that asks for
 * a replacement language through WReplaceLanguage::ShowMe.
 */
#include "ui/dialogs/register_dialogs.h"

#include "app/app.h"
#include "ui/dialogs/pickers.h"
#include "ui/dialogs/wadd_language.h"
#include "ui/dialogs/wadd_list.h"
#include "ui/dialogs/wadd_scheduled_mailing.h"
#include "ui/dialogs/wadd_template.h"
#include "ui/dialogs/wadd_user_profile.h"
#include "ui/main/record_delete.h"

namespace zelt::ui {

void RegisterDialogWindows()
{
    // The opener's text argument is ignored; each opener only calls the window's own open().
    App::SetWindowOpener(QStringLiteral("WAddUserProfile"), [](const QString &) { WAddUserProfile::open(); });
    App::SetWindowOpener(QStringLiteral("WAddList"), [](const QString &) { WAddList::open(); });
    App::SetWindowOpener(QStringLiteral("WAddLanguage"), [](const QString &) { WAddLanguage::open(); });
    App::SetWindowOpener(QStringLiteral("WAddTemplate"), [](const QString &) { WAddTemplate::open(); });
    App::SetWindowOpener(QStringLiteral("WAddScheduledMailing"),
                         [](const QString &) { WAddScheduledMailing::open(); });
    // A function-local static, so the pointer handed to setRecordPickers stays valid for the rest
    // of the program, and a second call reuses the same object.
    static dialogs::PickerWindows pickers;
    setRecordPickers(&pickers);
    Databases::setReplacementLanguagePicker(
        [](QWidget *parent, const QString &label) { return WReplaceLanguage::ShowMe(parent, label); });
}

} // namespace zelt::ui
