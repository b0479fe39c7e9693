/*
 * Drives a record page from the values the page supplies. stateOf picks the first SignState that
 * holds, and lookOf turns it into a fill, a status text and whether Save and Reset are offered.
 * evaluateRecordSign writes these to the status line, the two buttons and the sign's "signFill"
 * property, which paintRecordSign reads later. installRecordSign ties that evaluation to the sign
 * canvas and to the record list's model. The list click and key handlers put the unsaved-edits
 * question before loadRow hands the row's key to Databases::RecordLoad, and each path that loads
 * ends with a fresh evaluation.
 */
#include "ui/main/record_page_pattern.h"

#include "app/generic_dialogues.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/main/form_controls.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_load.h"
#include "ui/main/record_update.h"

#include <QComboBox>
#include <QPainter>

namespace zelt::ui {

namespace {

// Dynamic property on the sign widget: evaluateRecordSign writes the chosen fill and
// paintRecordSign reads it, so painting never judges the form again.
const char *const kSignFill = "signFill";

// offersSave decides whether Save and Reset are enabled; only the Ready look sets it.
struct SignLook
{
    QColor fill;
    QColor text;
    QString status;
    bool offersSave;
};

// The three states without edits share the blue look and differ only in their status text,
// Unchanged with an empty line; Ready leaves the switch and gets the green look after it.
SignLook lookOf(SignState state)
{
    const QColor blueFill(120, 152, 255);
    const QColor blueText(22, 62, 255);
    switch (state) {
    case SignState::NoRecords:
        return {blueFill, blueText, SayProject::StatusNoRecordsAvailable(), false};
    case SignState::NothingShown:
        return {blueFill, blueText, SayProject::StatusSelectRecord(), false};
    case SignState::Unchanged:
        return {blueFill, blueText, QString(), false};
    case SignState::RequiredMissing:
        return {QColor(255, 112, 112), QColor(255, 0, 0), SayProject::StatusRequiredFieldMissing(), false};
    case SignState::Ready:
        break;
    }
    return {QColor(178, 243, 226), QColor(0, 194, 144), QString(), true};
}

// A text control holds text, a pop-up has an entry chosen.
bool filled(const MainWindowParts &window, const char *name)
{
    // A name found as a pop-up is judged only by its selection, so a pop-up with index -1 counts
    // as empty; any other control is judged by its text through form::text.
    if (const auto *popup = window.control<QComboBox>(QString::fromLatin1(name)))
        return popup->currentIndex() >= 0;
    return !form::text(window, name).isEmpty();
}

// The tests run in the enum's order and the first that holds is returned. A missing list or key
// control counts as no records or nothing shown. The unsaved mark is read as "UnsavedActions" plus
// the tab name, e.g. "UnsavedActionsTabLists". The page's own requiredMissing test runs only after
// every named required control is filled.
SignState stateOf(const MainWindowParts &window, const RecordPageValues &values)
{
    const auto *list = window.control<ListBox>(QString::fromLatin1(values.list));
    if (!list || list->model()->rowCount() == 0)
        return SignState::NoRecords;
    const QWidget *key = window.control(QString::fromLatin1(values.keyField));
    if (!key || !key->isEnabled())
        return SignState::NothingShown;
    if (!window.DBStatus().boolean(QStringLiteral("UnsavedActions") + values.tabName))
        return SignState::Unchanged;
    for (const char *name : values.required) {
        if (!filled(window, name))
            return SignState::RequiredMissing;
    }
    if (values.requiredMissing && values.requiredMissing(window))
        return SignState::RequiredMissing;
    return SignState::Ready;
}

// Loads the record of a display row into the form and judges the sign.
void loadRow(MainWindowParts &window, const RecordPageValues &values, const ListBox &list, int displayRow)
{
    // The display row is mapped to a model row; a negative result returns before the selection is
    // noted, so nothing is stored or loaded.
    const int modelRow = list.modelRow(displayRow);
    if (modelRow < 0)
        return;
    // The display row, not the model row, is stored under "SelectedEntry" plus the tab name.
    window.DBStatus().set(QStringLiteral("SelectedEntry") + values.tabName, displayRow);
    Databases::RecordLoad(values.tabName,
                          storage::contents::rowKey(values.page, list.records()->row(modelRow)));
}

} // namespace

SignState evaluateRecordSign(MainWindowParts &window, const RecordPageValues &values)
{
    const SignState state = stateOf(window, values);
    const SignLook look = lookOf(state);
    // update() only schedules a repaint; the stored colour is what paintRecordSign draws then.
    if (QWidget *sign = window.control(QString::fromLatin1(values.sign))) {
        sign->setProperty(kSignFill, look.fill);
        sign->update();
    }
    form::setStatus(window.control<QLabel>(QString::fromLatin1(values.status)), look.text, look.status);
    form::setEnabled(window, {values.save, values.reset}, look.offersSave);
    return state;
}

void paintRecordSign(QPainter *g, const MainWindowParts &window, const RecordPageValues &values)
{
    const QWidget *sign = window.control(QString::fromLatin1(values.sign));
    // Before the first evaluation the property is absent, and the pale blue of the states without
    // edits is used.
    const QVariant fill = sign ? sign->property(kSignFill) : QVariant();
    g->setPen(QColor(160, 160, 160));
    g->setBrush(Qt::NoBrush);
    // With a one-pixel pen the outline covers one pixel more than the rectangle's size, 0 to 39 by
    // 0 to 19, and the fill starts inside it at 1,1.
    g->drawRect(QRect(0, 0, 39, 19));
    g->fillRect(QRect(1, 1, 39, 19), fill.isValid() ? fill.value<QColor>() : QColor(120, 152, 255));
}

void installRecordSign(MainWindowParts &window, const RecordPageValues &values)
{
    QWidget *sign = window.control(QString::fromLatin1(values.sign));
    if (!sign)
        return;
    // values is captured by copy, so the hook keeps its own names after the caller's struct is
    // gone; window is captured by reference and must outlive the sign.
    const auto evaluate = [&window, values] { evaluateRecordSign(window, values); };
    // Only a Canvas gets the evaluate hook; another kind of sign widget is judged only through the
    // model signals and explicit calls.
    if (auto *canvas = qobject_cast<Canvas *>(sign))
        canvas->evaluate = evaluate;
    // Whoever adds or removes rows (an add dialog, a search, a task) changes what the sign says.
    if (const auto *list = window.control<ListBox>(QString::fromLatin1(values.list))) {
        // The sign is the context object, so these connections end when the sign is destroyed.
        QObject::connect(list->records(), &QAbstractItemModel::modelReset, sign, evaluate);
        QObject::connect(list->records(), &QAbstractItemModel::rowsInserted, sign, evaluate);
        QObject::connect(list->records(), &QAbstractItemModel::rowsRemoved, sign, evaluate);
    }
    // One evaluation at once so the sign, status line and buttons fit the list's current contents.
    evaluate();
}

bool recordListClick(MainWindowParts &window, const RecordPageValues &values, int displayRow)
{
    // A declined question returns true so the list treats the click as consumed and keeps its
    // selection.
    if (!confirmLoadOverUnsavedEdits(window, values.tabName))
        return true;
    // Without the list nothing loads, but the sign is still evaluated.
    if (const auto *list = window.control<ListBox>(QString::fromLatin1(values.list)))
        loadRow(window, values, *list, displayRow);
    evaluateRecordSign(window, values);
    return false;
}

void recordListKeyUp(MainWindowParts &window, const RecordPageValues &values, const QString &key)
{
    // With a delete button named, a delete key while that button is missing or disabled ends here,
    // before any question; without one, the delete keys go straight on.
    if (form::isDeleteKey(key) && values.deleteButton) {
        const QWidget *remove = window.control(QString::fromLatin1(values.deleteButton));
        if (!remove || !remove->isEnabled())
            return;
    }
    if (!confirmLoadOverUnsavedEdits(window, values.tabName))
        return;
    if (form::isDeleteKey(key)) {
        // The delete routine's result is ignored and no evaluation follows here.
        if (values.deleteRecords)
            values.deleteRecords();
        return;
    }
    // With no selected row nothing loads and only the evaluation runs.
    if (const auto *list = window.control<ListBox>(QString::fromLatin1(values.list));
        list && list->selectedRow() >= 0)
        loadRow(window, values, *list, list->selectedRow());
    evaluateRecordSign(window, values);
}

void saveRecordPage(MainWindowParts &window, const RecordPageValues &values)
{
    // The page's evaluation is passed, so after the save the full stateOf runs instead of a bare
    // repaint of the sign.
    saveRecordForm(window, values.tabName, [&] { evaluateRecordSign(window, values); });
}

void reloadRecordPage(MainWindowParts &window, const RecordPageValues &values)
{
    const QString answer = WGenericTwoButtonDialogue::ShowMe(
        &window.widget(), SayProject::WindowDiscardRecordHeadline(), SayProject::WindowDiscardInputMessage(),
        SayProject::ButtonConfirmProceed(), Say1::Cancel());
    // Only the answer "1" goes on; every other answer leaves the form as it is.
    if (answer.toInt() != 1)
        return;
    // The key stored under "DBKeyField" plus the tab name is reloaded, that is the record last
    // loaded or saved, not whatever the key field holds now.
    Databases::RecordLoad(values.tabName,
                          window.DBStatus().text(QStringLiteral("DBKeyField") + values.tabName));
    evaluateRecordSign(window, values);
}

} // namespace zelt::ui
