/*
 * Keeps the settings window's list box of declined mail domains in step with
 * App::DeclinedMailDomains. The list is filled from the app when the window loads. Every add or
 * delete rewrites the app's whole list from the list box's rows and enables Save. The delete
 * button is enabled only while a row is selected.
 */
#include "ui/settings/wmanage_configuration.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/settings/wconfig_add_domain.h"

// The settings window's list of declined mail domains: loaded at opening, entries added through the
// add-domain sheet and removed after a confirmation, each change written at once.

using namespace zelt::ui;

// ---- Declined domains

void WManageConfiguration::loadDeclinedDomains()
{
    // Signals are blocked while the rows are replaced so loading does not look like a user change;
    // each domain becomes a one-cell row.
    if (auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"))) {
        const QSignalBlocker quiet(list);
        QList<QList<RecordListModel::Cell>> rows;
        for (const QString &entry : App::DeclinedMailDomains())
            rows.append({RecordListModel::Cell{.text = entry}});
        list->records()->setRows(rows);
    }
}

// Collects column 0 of every row in model order; with no list box an empty list is written.
void WManageConfiguration::writeDeclinedDomains()
{
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    QStringList entries;
    for (int i = 0; list && i < list->records()->rowCount(); ++i)
        entries.append(list->records()->text(i, 0));
    App::SetDeclinedMailDomains(entries);
}

// Runs on each selection change, and selectedRow is negative when nothing is selected.
void WManageConfiguration::LBDeclinedMailDomains_Change()
{
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    if (QWidget *remove = control(QStringLiteral("BBDeclinedMailDomainsDelete")))
        remove->setEnabled(list && list->selectedRow() >= 0);
}

void WManageConfiguration::BBDeclinedMailDomainsAdd_Action()
{
    const QString entry = WConfigAddDomain::ShowMe(this);
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    // A "*2" result, an empty entry or a missing list box leaves both the list and the
    // configuration as they were.
    if (entry == QLatin1String("*2") || entry.isEmpty() || !list)
        return;
    // Appended in place: the row the user had selected stays selected, and "-" with it.
    list->records()->appendRow({RecordListModel::Cell{.text = entry}});
    writeDeclinedDomains();
    switchSaveOn();
}

void WManageConfiguration::BBDeclinedMailDomainsDelete_Action()
{
    auto *list = control<ListBox>(QStringLiteral("LBDeclinedMailDomains"));
    if (!list)
        return;
    // The view's selected row is turned into a model row before the rows are filtered by it.
    const int selected = list->modelRow(list->selectedRow());
    if (selected >= 0 &&
        WGenericTwoButtonDialogue::ShowMe(this, SayProject::WindowConfirmDeleteEntryHeadline(),
                                          SayProject::WindowConfirmDeleteEntryMessage(),
                                          SayProject::ButtonConfirmDeleteEntry(), Say1::Cancel()) == QLatin1String("1")) {
        // The model is rebuilt from every other row and set in one go, with signals blocked.
        QList<QList<RecordListModel::Cell>> rows;
        for (int i = 0; i < list->records()->rowCount(); ++i) {
            if (i != selected)
                rows.append(list->records()->row(i));
        }
        const QSignalBlocker quiet(list);
        list->records()->setRows(rows);
    }
    // The list is written and Save enabled even when nothing was selected or the deletion was
    // declined, and the delete button ends disabled either way.
    writeDeclinedDomains();
    switchSaveOn();
    control(QStringLiteral("BBDeclinedMailDomainsDelete"))->setEnabled(false);
}
