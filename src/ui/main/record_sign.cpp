/*
 * Judges and draws the record sign for pages that pass a RecordSignNames and a RecordPageFlow.
 * evaluateRecordSign finds the state, with the page's own required test passed in as a bool, and
 * writes the status line and the Save and Reload buttons before asking the sign to repaint. No
 * colour is stored, so the page's paint code draws with drawSign for a state it keeps itself. The
 * list click, key and reload handlers ask their question first, load through Databases::RecordLoad
 * and then call flow.evaluate.
 */
#include "ui/main/record_sign.h"

#include "app/generic_dialogues.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_load.h"
#include "ui/main/wmain.h"

#include <QPainter>

namespace zelt::ui {

namespace {

struct StateLook
{
    QColor fill;
    QColor status;
};

// Only RequiredMissing and Ready have their own colours; NoRecords, NoRecordShown and NotModified
// fall to the default pale fill and blue text.
StateLook lookOf(FormSignState state)
{
    const QColor blue(22, 62, 255);
    const QColor pale(120, 152, 255);
    switch (state) {
    case FormSignState::RequiredMissing:
        return {QColor(255, 112, 112), QColor(255, 0, 0)};
    case FormSignState::Ready:
        return {QColor(178, 243, 226), QColor(0, 194, 144)};
    default:
        return {pale, blue};
    }
}

// NotModified and Ready give an empty status line.
QString statusTextOf(FormSignState state)
{
    switch (state) {
    case FormSignState::NoRecords:
        return SayProject::StatusNoRecordsAvailable();
    case FormSignState::NoRecordShown:
        return SayProject::StatusSelectRecord();
    case FormSignState::RequiredMissing:
        return SayProject::StatusRequiredFieldMissing();
    default:
        return QString();
    }
}

} // namespace

FormSignState evaluateRecordSign(const WMain &window, const RecordSignNames &names, bool requiredMissing)
{
    const auto *list = window.control<ListBox>(QString::fromLatin1(names.list));
    const QWidget *shown = window.control(QString::fromLatin1(names.shownField));
    // The unsaved mark is "UnsavedActions" plus the tab name; an absent key reads as false, so the
    // form counts as not modified.
    const bool unsaved = window.DBStatus()
                             .value(QStringLiteral("UnsavedActions") + QLatin1String(names.tabName), false)
                             .toBool();

    // The state starts as Ready and the chain replaces it; the first test that holds wins, so
    // requiredMissing counts only when the list has rows, a record is shown and edits are unsaved.
    FormSignState state = FormSignState::Ready;
    if (!list || list->records()->rowCount() == 0)
        state = FormSignState::NoRecords;
    else if (!shown || !shown->isEnabled())
        state = FormSignState::NoRecordShown;
    else if (!unsaved)
        state = FormSignState::NotModified;
    else if (requiredMissing)
        state = FormSignState::RequiredMissing;

    form::setStatus(window.control<QLabel>(QString::fromLatin1(names.status)), lookOf(state).status,
                    statusTextOf(state));
    form::setEnabled(window, {names.save, names.reload}, state == FormSignState::Ready);
    // Only schedules a repaint; the painter must already know the state, since it is not stored on
    // the widget.
    if (QWidget *sign = window.control(QString::fromLatin1(names.sign)))
        sign->update();
    return state;
}

QColor signFill(FormSignState state)
{
    return lookOf(state).fill;
}

void drawSign(QPainter *g, FormSignState state)
{
    g->setPen(QColor(160, 160, 160));
    g->setBrush(Qt::NoBrush);
    g->drawRect(0, 0, 39, 19); // a 40 x 20 frame
    g->fillRect(1, 1, 39, 19, signFill(state));
}

namespace {

void loadRow(WMain &window, const RecordPageFlow &flow, const ListBox &list, int displayRow)
{
    const int modelRow = list.modelRow(displayRow);
    if (modelRow < 0)
        return;
    // selectedKey is a full status key, not a prefix; the display row is what gets stored.
    window.DBStatus().set(QString::fromLatin1(flow.selectedKey), displayRow);
    // keyOfRow receives the model row, not the display row.
    Databases::RecordLoad(QString::fromLatin1(flow.names.tabName), flow.keyOfRow(list, modelRow));
}

} // namespace

bool recordListClick(WMain &window, const RecordPageFlow &flow, int displayRow)
{
    const auto *list = window.control<ListBox>(QString::fromLatin1(flow.names.list));
    // Without the list the click is not consumed and no question is asked.
    if (!list)
        return false;
    if (!confirmLoadOverUnsavedEdits(window, QString::fromLatin1(flow.names.tabName)))
        return true;
    loadRow(window, flow, *list, displayRow);
    flow.evaluate();
    return false;
}

void recordListKeyUp(WMain &window, const RecordPageFlow &flow, const QString &key)
{
    const auto *list = window.control<ListBox>(QString::fromLatin1(flow.names.list));
    const QWidget *remove = window.control(QString::fromLatin1(flow.deleteButton));
    // A delete key needs the delete button present and enabled; any other key ignores the button.
    if (!list || (form::isDeleteKey(key) && !(remove && remove->isEnabled())))
        return;
    if (!confirmLoadOverUnsavedEdits(window, QString::fromLatin1(flow.names.tabName)))
        return;
    if (form::isDeleteKey(key)) {
        // The delete routine's result is ignored and no evaluation follows here.
        flow.deleteRecord();
        return;
    }
    if (list->selectedRow() >= 0)
        loadRow(window, flow, *list, list->selectedRow());
    flow.evaluate();
}

void recordReload(WMain &window, const RecordPageFlow &flow)
{
    const QString answer = WGenericTwoButtonDialogue::ShowMe(
        &window, SayProject::WindowDiscardRecordHeadline(), SayProject::WindowDiscardInputMessage(),
        SayProject::ButtonConfirmProceed(), Say1::Cancel());
    // Only the answer "1" reloads; every other answer leaves the form unchanged.
    if (answer.toInt() != 1)
        return;
    Databases::RecordLoad(QString::fromLatin1(flow.names.tabName),
                          window.DBStatus().value(QString::fromLatin1(flow.shownKey)).toString());
    flow.evaluate();
}

} // namespace zelt::ui
