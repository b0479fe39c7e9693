/*
 * Registers three window names with openers that show the matching window. Each opener ignores its
 * string argument.
 */
#include "ui/aux/aux_windows.h"

#include "app/app.h"
#include "ui/aux/wabout_me.h"
#include "ui/aux/wupdates_check.h"
#include "ui/aux/wview_logs.h"

namespace zelt::ui {

void RegisterAuxiliaryWindows()
{
    App::SetWindowOpener(QStringLiteral("WViewLogs"), [](const QString &) { WViewLogs::showWindow(); });
    App::SetWindowOpener(QStringLiteral("WAboutMe"), [](const QString &) { WAboutMe::showWindow(); });
    App::SetWindowOpener(QStringLiteral("WUpdatesCheck"), [](const QString &) { WUpdatesCheck::showWindow(); });
}

} // namespace zelt::ui
