// The column headings of the pages' record lists.

#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/pages/page_mail_archive.h"
#include "ui/main/pages/page_mailing_lists.h"
#include "ui/main/pages/page_scheduler.h"
#include "ui/main/pages/page_templates.h"
#include "ui/main/pages/page_user_profiles.h"

namespace zelt::ui {

void PageUserProfiles::Tab3LBRecords_Open()
{
    // setListHeadings takes the list's name and its headings in column order; page 3's second
    // column uses the shared e-mail address text.
    setListHeadings(QStringLiteral("Tab3LBRecords"),
                    {WMainTexts::SayTab3LBRecords0(), SayProject::EMailAddress(),
                     WMainTexts::SayTab3LBRecords2(), WMainTexts::SayTab3LBRecords3(),
                     WMainTexts::SayTab3LBRecords4()});
}

void PageMailingLists::Tab4LBRecords_Open()
{
    // Three headings for the mailing lists' record list.
    setListHeadings(
        QStringLiteral("Tab4LBRecords"),
        {WMainTexts::SayTab4LBRecords0(), WMainTexts::SayTab4LBRecords1(), WMainTexts::SayTab4LBRecords2()});
}

void PageMailArchive::Tab5LBRecords_Open()
{
    // Five headings, all of them page 5's own texts.
    setListHeadings(QStringLiteral("Tab5LBRecords"),
                    {WMainTexts::SayTab5LBRecords0(), WMainTexts::SayTab5LBRecords1(),
                     WMainTexts::SayTab5LBRecords2(), WMainTexts::SayTab5LBRecords3(),
                     WMainTexts::SayTab5LBRecords4()});
}

void PageTemplates::Tab7LBRecords_Open()
{
    // The first heading reuses page 4's first heading text; the other three are page 7's own.
    setListHeadings(QStringLiteral("Tab7LBRecords"),
                    {WMainTexts::SayTab4LBRecords0(), WMainTexts::SayTab7LBRecords1(),
                     WMainTexts::SayTab7LBRecords2(), WMainTexts::SayTab7LBRecords3()});
}

void PageScheduler::Tab8LBRecords_Open()
{
    // Only the first heading is page 8's own: the second is the archive's third heading text, and
    // the last two are the templates' third and fourth.
    setListHeadings(QStringLiteral("Tab8LBRecords"),
                    {WMainTexts::SayTab8LBRecords0(), WMainTexts::SayTab5LBRecords2(),
                     WMainTexts::SayTab7LBRecords2(), WMainTexts::SayTab7LBRecords3()});
}

} // namespace zelt::ui
