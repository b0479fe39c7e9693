/*
 * Checks that the main window's layout table wires each control event to its handler and that the
 * layout builder reports what it cannot build. raise() turns one control, kind and event name into
 * a real Qt action, and the helpers above it prepare the control so that action can reach it. The
 * first test drives every bound event through raise() and reads the handler log. The others check
 * the Open handlers on first show, a small handmade layout built on a ProbeOwner, and the text
 * controls' context-menu hooks on their own.
 */
#include "modal_answerer.h"
#include "probe_owner.h"
#include "wmain_test_support.h"

#include "ui/common/controls.h"
#include "ui/common/layout_builder.h"
#include "ui/main/layout_table.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using zelt::test::bringToFront;
using zelt::test::HandlerLog;
using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;
using zelt::ui::layout::mainWindowControls;

// Closes the context menu that the next event opens, so the test goes on.
void closeNextPopup()
{
    // The lambda is queued, so it runs only when an event loop next turns, such as the loop a menu
    // shown by exec runs. If no popup is active by then, it does nothing.
    QTimer::singleShot(0, qApp, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
}

// Where a right click lands: a text area takes it on its viewport.
QWidget *clickTarget(QWidget *control)
{
    // A QPlainTextEdit is a scroll area whose mouse and context events arrive on its viewport, so
    // the event goes there and not to the frame.
    if (auto *area = qobject_cast<QPlainTextEdit *>(control))
        return area->viewport();
    return control;
}

// Switches the control and every widget above it on, so that a click reaches it.
void enableUpwards(QWidget *control)
{
    // A widget under a disabled parent stays disabled in effect, so each ancestor up to the top
    // level is switched on as well.
    for (QWidget *w = control; w; w = w->parentWidget())
        w->setEnabled(true);
}

// Raises one event of a control the way the user (or the code behind a page) would.
void raise(QWidget *control, Kind kind, const QString &event)
{
    enableUpwards(control);
    bringToFront(control);
    // A list gets two rows in reverse order ("b" before "a"), so a row selection, a cell click and
    // a sort each have something to work on. processEvents lets the view take in the new rows
    // first.
    auto *list = qobject_cast<zelt::ui::ListBox *>(control);
    if (list) {
        list->records()->setRows({{{QStringLiteral("b"), 2}}, {{QStringLiteral("a"), 1}}});
        QCoreApplication::processEvents();
    }
    if (event == QLatin1String("Action")) {
        if (auto *menuButton = qobject_cast<zelt::ui::MenuButton *>(control)) {
            // A fresh menu button may have no entries, so one is added to make sure there is a
            // last action to trigger.
            menuButton->addRow(QStringLiteral("row"));
            menuButton->menu()->actions().constLast()->trigger();
        } else if (kind == Kind::CheckBox || kind == Kind::RadioButton) {
            // Check boxes and radio buttons are flipped with toggle() rather than a mouse click,
            // which sets their checked state directly.
            static_cast<QAbstractButton *>(control)->toggle();
        } else {
            static_cast<QAbstractButton *>(control)->click();
        }
    } else if (event == QLatin1String("Change")) {
        if (auto *popup = qobject_cast<QComboBox *>(control)) {
            popup->addItems({QStringLiteral("one"), QStringLiteral("two")});
            // The two added items give indexes 0 and 1. Choosing the one that is not current makes
            // the index change, whether it was -1, 0 or 1 before.
            popup->setCurrentIndex(popup->currentIndex() == 1 ? 0 : 1);
        } else if (auto *panel = qobject_cast<zelt::ui::TabPanel *>(control)) {
            // The panel value flips between 0 and 1 for the same reason, so the change signal
            // always fires.
            panel->setValue(panel->value() == 1 ? 0 : 1);
        } else if (list) {
            // Row 1 is the second of the two rows set above.
            list->selectRow(1);
        }
    } else if (event == QLatin1String("TextChange")) {
        // Any control that is not a QLineEdit is taken to be a QPlainTextEdit.
        if (auto *field = qobject_cast<QLineEdit *>(control))
            field->setText(QStringLiteral("typed"));
        else
            static_cast<QPlainTextEdit *>(control)->setPlainText(QStringLiteral("typed"));
    } else if (event == QLatin1String("ConstructContextualMenu")) {
        closeNextPopup();
        // The event is placed at the local point (2, 2), with the matching global point, so it
        // falls inside even a small control.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                    control->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(clickTarget(control), &menuEvent);
    } else if (event == QLatin1String("Paint") || event == QLatin1String("CellBackgroundPaint") ||
               event == QLatin1String("CellTextPaint")) {
        // grab() renders the widget offscreen. This sends it paint events, and for a list its
        // cells are painted too.
        control->grab();
    } else if (event == QLatin1String("CellClick")) {
        // `list` was set above, so this branch relies on the control being a ListBox. The click
        // lands in the middle of cell (0, 0).
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
    } else if (event == QLatin1String("CompareRows")) {
        // Sorting column 0 makes the model compare rows.
        list->model()->sort(0);
    } else if (event == QLatin1String("KeyUp")) {
        QTest::keyRelease(list, Qt::Key_Delete);
    }
}

// Every event that the layout binds reaches the handler named after the control and the event. (A
// ContextualMenuAction comes only from an entry that a ConstructContextualMenu handler added; its
// hook is checked to be in place.)
TEST(WMainBinding, everyBoundEventReachesItsHandler)
{
    WMain window;
    window.show();
    // An empty problem list means every row of the table was built and bound, so a missing handler
    // fails here rather than as a silent miss below.
    ASSERT_TRUE(window.buildProblems().isEmpty());
    // The log records the name of each handler the window runs.
    HandlerLog log(window);
    for (const ControlRow &row : mainWindowControls()) {
        QWidget *control = window.control(QString::fromLatin1(row.name));
        for (const QString &event :
             QString::fromLatin1(row.events).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // For the row "Probe" and the event "Action", this gives "Probe_Action".
            const QString handler = QString::fromLatin1(row.name) + QLatin1Char('_') + event;
            SCOPED_TRACE(handler.toStdString());
            if (event == QLatin1String("Open"))
                continue; // WMainOpen below
            // No menu entry exists to trigger here, so only the action hook of the text control is
            // checked to be set.
            if (event == QLatin1String("ContextualMenuAction")) {
                if (auto *field = qobject_cast<zelt::ui::TextField *>(control))
                    EXPECT_TRUE(bool(field->contextualMenuAction));
                else
                    EXPECT_TRUE(bool(qobject_cast<zelt::ui::TextArea *>(control)->contextualMenuAction));
                continue;
            }
            // Clearing the log makes the count below refer to this one event only.
            log.clear();
            // Unsaved edits make a quit request ask first; the answerer then keeps the application.
            window.DBStatus().set(u"UnsavedActionsTabMailing"_s, true);
            const zelt::test::ModalAnswerer answerer;
            raise(control, row.kind, event);
            // One raise may reach the handler more than once, so at least one call is required. A
            // failure prints every logged name.
            EXPECT_GE(log.count(handler), 1) << log.names().join(QLatin1Char(' ')).toStdString();
        }
    }
}

// Open handlers are collected from the table. The window is then shown, hidden and shown again,
// and each handler must have run exactly once, so a reopening runs none of them again.
TEST(WMainOpen, runsEveryOpenHandlerOnceWhenTheWindowFirstOpens)
{
    WMain window;
    HandlerLog log(window);
    QStringList expected;
    for (const ControlRow &row : mainWindowControls()) {
        if (QString::fromLatin1(row.events).split(QLatin1Char(',')).contains(QLatin1String("Open")))
            expected.append(QLatin1String(row.name) + QLatin1String("_Open"));
    }
    // This keeps the test from passing trivially on an empty list of Open handlers.
    ASSERT_TRUE(expected.contains(QStringLiteral("TPContents_Open")));
    // Constructing the window alone runs no handler.
    EXPECT_TRUE(log.names().isEmpty());

    window.show();
    window.hide();
    window.show();
    for (const QString &handler : expected)
        EXPECT_EQ(log.count(handler), 1) << handler.toStdString();
}

// A small layout of its own shows how the builder reports what it cannot build.
TEST(LayoutBuilder, reportsMissingPlacesAndHandlersAndWrongSignatures)
{
    using zelt::ui::layout::Initial;
    // Probe and OnBox have handlers on ProbeOwner. Missing has none, Wrong's handler does not
    // match its event, and Lost names a parent that no row provides.
    const ControlRow rows[] = {
        {.name = "Probe",
         .kind = Kind::BevelButton,
         .in = "window",
         .left = 10,
         .top = 10,
         .width = 80,
         .height = 20,
         .events = "Action"},
        {.name = "Box",
         .kind = Kind::Rectangle,
         .in = "window",
         .left = 100,
         .top = 40,
         .width = 200,
         .height = 100},
        {.name = "OnBox",
         .kind = Kind::BevelButton,
         .in = "Box",
         .left = 110,
         .top = 60,
         .width = 50,
         .height = 20,
         .locks = "RB",
         .initial = Initial::Off,
         .events = "Action"},
        {.name = "Missing",
         .kind = Kind::BevelButton,
         .in = "window",
         .left = 10,
         .top = 40,
         .width = 80,
         .height = 20,
         .events = "Action"},
        {.name = "Wrong",
         .kind = Kind::Listbox,
         .in = "window",
         .left = 10,
         .top = 70,
         .width = 80,
         .height = 40,
         .events = "CellClick"},
        {.name = "Lost",
         .kind = Kind::Label,
         .in = "Nowhere",
         .left = 0,
         .top = 0,
         .width = 10,
         .height = 10},
    };
    QWidget content;
    content.resize(400, 300);
    ProbeOwner owner;
    zelt::ui::HandlerTrace trace;
    const zelt::ui::BuiltControls built =
        zelt::ui::buildControls(rows, &content, &owner, QString(), {}, &trace);

    // Missing and Wrong are still created even though they cannot be bound. Lost, which has no
    // place, is not created at all.
    EXPECT_EQ(built.names, QStringList({u"Probe"_s, u"Box"_s, u"OnBox"_s, u"Missing"_s, u"Wrong"_s}));
    // There are exactly three problems, in row order.
    ASSERT_EQ(built.problems.size(), 3) << built.problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(built.problems[0].contains(QLatin1String("no handler Missing_Action")));
    EXPECT_TRUE(built.problems[1].contains(QLatin1String("Wrong_CellClick")));
    EXPECT_TRUE(built.problems[2].contains(QLatin1String("Lost")));

    // A control on another control is placed relative to it and reaches the same owner.
    QWidget *onBox = built.byName.value(QStringLiteral("OnBox"));
    EXPECT_EQ(onBox->parentWidget(), built.byName.value(QStringLiteral("Box")));
    // Positions in the table are window-absolute: OnBox at (110, 60) minus Box at (100, 40) gives
    // the local (10, 20).
    EXPECT_EQ(onBox->geometry(), QRect(10, 20, 50, 20));
    // Initial::Off leaves the button disabled, so it is switched on before the click.
    EXPECT_FALSE(onBox->isEnabled());
    onBox->setEnabled(true);
    static_cast<QAbstractButton *>(built.byName.value(QStringLiteral("Probe")))->click();
    static_cast<QAbstractButton *>(onBox)->click();
    // Calls are logged in click order, and the unbound rows add none.
    EXPECT_EQ(owner.calls, QStringList({u"Probe_Action"_s, u"OnBox_Action"_s}));
}

// The context-menu hooks of the text controls: entries that the construct hook adds make up the menu,
// and the chosen one reaches the action hook.
TEST(TextControls, contextMenuEntriesOfTheConstructHookReachTheActionHook)
{
    zelt::ui::TextField field;
    zelt::ui::TextArea area;
    for (QWidget *control : {static_cast<QWidget *>(&field), static_cast<QWidget *>(&area)}) {
        SCOPED_TRACE(control->metaObject()->className());
        QString chosen;
        // The construct hook adds one entry to the menu it is given.
        auto construct = [](QMenu *base, int, int) {
            base->addAction(QStringLiteral("<.FirstName>"));
            return false;
        };
        auto action = [&chosen](QAction *hit) {
            chosen = hit->text();
            return false;
        };
        if (auto *asField = qobject_cast<zelt::ui::TextField *>(control)) {
            asField->constructContextualMenu = construct;
            asField->contextualMenuAction = action;
        } else {
            area.constructContextualMenu = construct;
            area.contextualMenuAction = action;
        }
        control->show();
        // While the context menu is open, this selects its first entry and presses Return, which
        // picks the entry and closes the menu.
        QTimer::singleShot(0, qApp, [] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                menu->setActiveAction(menu->actions().constFirst());
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(clickTarget(control), &event);
        EXPECT_EQ(chosen, QStringLiteral("<.FirstName>"));
    }
}

} // namespace
