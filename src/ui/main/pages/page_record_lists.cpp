// The column headings of the pages' record lists.

#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/pages/page_mail_archive.h"
#include "ui/main/pages/page_mailing_lists.h"
#include "ui/main/pages/page_scheduler.h"
#include "ui/main/pages/page_templates.h"
#include "ui/main/pages/page_user_profiles.h"
#include "ui/main/wmain.h"

namespace zelt::ui {

void WMainPage::setListHeadings(const QString &list, const QStringList &headings) const
{
    auto *records = window().control<ListBox>(list);
    if (!records)
        return;
    for (int column = 0; column < headings.size(); ++column)
        records->records()->setHeading(column, headings.at(column));
}

void WMainPage::markUnsaved(const char *tabName, const char *sign) const
{
    window().DBStatus().set(QStringLiteral("UnsavedActions") + QLatin1String(tabName), true);
    refreshNow(window().control(QString::fromLatin1(sign)));
}

void PageUserProfiles::Tab3LBRecords_Open()
{
    setListHeadings(QStringLiteral("Tab3LBRecords"),
                    {WMain::SayTab3LBRecords0(), SayProject::EMailAddress(), WMain::SayTab3LBRecords2(),
                     WMain::SayTab3LBRecords3(), WMain::SayTab3LBRecords4()});
}

void PageMailingLists::Tab4LBRecords_Open()
{
    setListHeadings(QStringLiteral("Tab4LBRecords"),
                    {WMain::SayTab4LBRecords0(), WMain::SayTab4LBRecords1(), WMain::SayTab4LBRecords2()});
}

void PageMailArchive::Tab5LBRecords_Open()
{
    setListHeadings(QStringLiteral("Tab5LBRecords"),
                    {WMain::SayTab5LBRecords0(), WMain::SayTab5LBRecords1(), WMain::SayTab5LBRecords2(),
                     WMain::SayTab5LBRecords3(), WMain::SayTab5LBRecords4()});
}

void PageTemplates::Tab7LBRecords_Open()
{
    setListHeadings(QStringLiteral("Tab7LBRecords"),
                    {WMain::SayTab4LBRecords0(), WMain::SayTab7LBRecords1(), WMain::SayTab7LBRecords2(),
                     WMain::SayTab7LBRecords3()});
}

void PageScheduler::Tab8LBRecords_Open()
{
    setListHeadings(QStringLiteral("Tab8LBRecords"),
                    {WMain::SayTab8LBRecords0(), WMain::SayTab5LBRecords2(), WMain::SayTab7LBRecords2(),
                     WMain::SayTab7LBRecords3()});
}

} // namespace zelt::ui
