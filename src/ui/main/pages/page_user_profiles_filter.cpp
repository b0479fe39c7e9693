// Page 3's filter row: the target and operator pop-ups, the search, the predefined filters and the way
// back to every profile. A found set replaces the record list's rows in one reset; the form keeps what
// it shows.

#include "ui/main/pages/page_user_profiles.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "platform/log.h"
#include "storage/contents/profile_search.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>

namespace zelt::ui {

namespace {

using storage::contents::PageRows;
using storage::contents::PredefinedProfileFilter;
using storage::contents::ProfileQuery;

// The column of the chosen filter target; empty when none is chosen.
QString targetColumn(const MainWindowParts &window)
{
    const auto *target = window.control<QComboBox>(QStringLiteral("Tab3PMFilterTarget"));
    const QList<texts::FilterFieldEntry> targets = texts::filterFieldEntries();
    const int index = target ? target->currentIndex() : -1;
    return index >= 0 && index < targets.size() ? targets.at(index).column : QString();
}

void showPleaseWait(const MainWindowParts &window)
{
    form::setStatusText(window, "Tab3STStatus", SayProject::PleaseWaitDBAccess());
}

void disableAtOnce(QWidget *button)
{
    if (button) {
        button->setEnabled(false);
        button->repaint();
    }
}

// Puts the found profiles into the record list, or, when none was found, says so and leaves the list
// as it was. The pressed button, disabled by the caller, is enabled again in every case.
void showFilterResult(MainWindowParts &window, const ProfileQuery &query, QWidget *pressed)
{
    auto *list = window.control<ListBox>(QStringLiteral("Tab3LBRecords"));
    PageRows found = storage::contents::findProfiles(App::DBUserProfiles(), query);
    if (pressed)
        pressed->setEnabled(true);
    if (!found.ok || !list) {
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WMain.Tab3FilterResults: ") + found.error, true);
        return;
    }
    if (found.rows.isEmpty()) {
        WGenericOneButtonDialogue::ShowMe(&window.widget(), SayProject::WindowNotificationSearchHeadline(),
                                          SayProject::WindowNotificationNoRecordsFoundMessage(),
                                          Say1::Okay());
        // "Show all records" is offered while the list shows another number of rows than the table holds.
        const qint64 all = App::DBUserProfiles().count(QStringLiteral("SELECT COUNT(*) FROM UserProfiles"));
        form::setEnabled(window, {"Tab3BBFilterReset"}, all != list->records()->rowCount());
        return;
    }
    if (auto *count = window.control<QLabel>(QStringLiteral("Tab3STDBContents")))
        count->setText(countLabelText(found.rows.size()));
    list->records()->setRows(std::move(found.rows));
    form::setEnabled(window, {"Tab3BBFilterReset"});
    form::setStatusText(window, "Tab3STStatus", SayProject::StatusSelectRecord());
}

} // namespace

void PageUserProfiles::Tab3PMFilterTarget_Change()
{
    auto *operators = window().control<QComboBox>(QStringLiteral("Tab3PMFilterOperator"));
    if (!operators)
        return;
    operators->clear();
    for (const texts::FilterOperatorEntry &entry : texts::filterOperatorEntries(targetColumn(window())))
        operators->addItem(entry.text);
    operators->setCurrentIndex(0);
}

void PageUserProfiles::Tab3TFFilterSearch_TextChange()
{
    form::setEnabled(window(), {"Tab3BBFilterSearch"}, !form::text(window(), "Tab3TFFilterSearch").isEmpty());
}

void PageUserProfiles::Tab3BBFilterSearch_Action()
{
    MainWindowParts &w = window();
    QWidget *search = w.control(QStringLiteral("Tab3BBFilterSearch"));
    showPleaseWait(w);
    disableAtOnce(search);

    // The condition comes from the operator entry's place in the target's set, never from its shown text.
    const QString column = targetColumn(w);
    const QList<texts::FilterOperatorEntry> operators = texts::filterOperatorEntries(column);
    const auto *operatorMenu = w.control<QComboBox>(QStringLiteral("Tab3PMFilterOperator"));
    const int chosen = operatorMenu ? operatorMenu->currentIndex() : -1;
    std::optional<ProfileQuery> query;
    if (chosen >= 0 && chosen < operators.size())
        query = storage::contents::profileSearch(column, operators.at(chosen).condition,
                                                 form::text(w, "Tab3TFFilterSearch"));
    if (!query) {
        // Only "greater than" and "less than" refuse a text: it is not a whole number.
        if (search)
            search->setEnabled(true);
        form::setStatus(w.control<QLabel>(QStringLiteral("Tab3STStatus")), QColor(255, 0, 0),
                        SayProject::PleaseEnterWholeNumber());
        return;
    }
    showFilterResult(w, *query, search);
}

void PageUserProfiles::Tab3BBFilterActions_Open()
{
    if (auto *menu = window().control<MenuButton>(QStringLiteral("Tab3BBFilterActions"))) {
        for (const QString &row :
             {WMainTexts::SayTab3BBFilterPredefinedMenu1(), WMainTexts::SayTab3BBFilterPredefinedMenu2(),
              WMainTexts::SayTab3BBFilterPredefinedMenu3(), WMainTexts::SayTab3BBFilterPredefinedMenu4(),
              WMainTexts::SayTab3BBFilterPredefinedMenu5()})
            menu->addRow(row);
    }
}

void PageUserProfiles::Tab3BBFilterActions_Action()
{
    MainWindowParts &w = window();
    auto *menu = w.control<MenuButton>(QStringLiteral("Tab3BBFilterActions"));
    if (!menu || menu->menuValue() < 0 || menu->menuValue() > int(PredefinedProfileFilter::DisabledOrBlocked))
        return;
    showPleaseWait(w);
    disableAtOnce(menu);
    showFilterResult(w,
                     storage::contents::predefinedProfileFilter(PredefinedProfileFilter(menu->menuValue()),
                                                                QDateTime::currentDateTime()),
                     menu);
}

void PageUserProfiles::Tab3BBFilterReset_Action()
{
    MainWindowParts &w = window();
    showPleaseWait(w);
    disableAtOnce(w.control(QStringLiteral("Tab3BBFilterReset")));
    if (auto *target = w.control<QComboBox>(QStringLiteral("Tab3PMFilterTarget")))
        target->setCurrentIndex(0);
    if (auto *operators = w.control<QComboBox>(QStringLiteral("Tab3PMFilterOperator")))
        operators->setCurrentIndex(0);
    if (auto *text = w.control<QLineEdit>(QStringLiteral("Tab3TFFilterSearch")))
        text->clear();
    Databases::ContentsGet(false, true, false, false, false, false, false, false);
    form::setStatusText(w, "Tab3STStatus", SayProject::StatusSelectRecord());
}

} // namespace zelt::ui
