/*
 * Gives each main-window page its parent and its hidden start, plus two helpers the pages share:
 * setting a record list's column headings, and flagging unsaved edits before repainting the page's
 * status sign.
 */
#include "ui/main/wmain_page.h"

#include "ui/common/controls.h"
#include "ui/main/main_window_parts.h"

namespace zelt::ui {

WMainPage::WMainPage(MainWindowParts &window) : QWidget(window.contentArea()), m_window(window)
{
    hide();
}

void WMainPage::setListHeadings(const QString &list, const QStringList &headings) const
{
    auto *records = window().control<ListBox>(list);
    // An unknown list name returns quietly, with no heading set.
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

} // namespace zelt::ui
