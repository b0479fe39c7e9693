/*
 * Exercises the HTML tool bar of the main window and of bound dialogs: which tools are enabled,
 * the snippets its menus insert, the insert windows for tables, lists, links and images, the
 * colour picker, the preview and file import. Modal windows are answered through onNextModal,
 * armed before the click or GlobalGUI call that opens them. Nested answers are armed inside the
 * outer callback just before the action that raises the inner window. Each insert window hands its
 * answer back in GlobalGUI::Data as '|'-separated fields, which SetUp clears. The body TextArea is
 * then checked, often with undo to show the insert was one edit.
 */
#include "app/app.h"
#include "ui/common/controls.h"
#include "ui/html/global_gui.h"
#include "ui/html/html_editors.h"
#include "ui/html/html_file.h"
#include "ui/html/html_tool_bar.h"
#include "ui/html/insert_windows.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using zelt::ui::MenuButton;
using zelt::ui::TabPanel;
using zelt::ui::TextArea;

namespace {

// Runs action once on the next modal window named name (polling every 10 ms), so a test can answer a
// window that a click opens and waits in.
void onNextModal(const QString &name, std::function<void(QWidget *)> action)
{
    // The timer has no parent and is deleted with deleteLater once it has matched.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, action] {
        // Only the named, visible active modal counts, so an outer window still on screen does not
        // receive the action meant for a notice raised over it.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name || !modal->isVisible())
            return;
        // Stopping before action runs keeps the action to one call even when it enters a nested
        // event loop, as clicking a button that raises another modal does.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

template <typename T> T *child(QWidget *window, const char *name)
{
    // findChild searches recursively; a miss fails the test with the name but still returns
    // nullptr, which click checks before use.
    T *found = window->findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

void click(QWidget *window, const char *button)
{
    if (auto *found = child<QAbstractButton>(window, button))
        found->click();
}

void retype(QWidget *window, const char *field, const QString &text)
{
    auto *edit = child<QLineEdit>(window, field);
    // Focus, select-all and real key clicks replace the text through the field's key handling, so
    // digit filters and similar handlers see each character, unlike setText.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Chooses path in the open-file dialog by typing it into the dialog's name field, as a user may.
void chooseFile(QWidget *dialog, const QString &path)
{
    auto *name = child<QLineEdit>(dialog, "fileNameEdit");
    // Return in the name field accepts the dialog with the typed path.
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

QString lines(std::initializer_list<const char *> pieces)
{
    QString text;
    // Every piece is followed by a line end, the last one included: pieces <ol> and </ol> give
    // "<ol>\n</ol>\n".
    for (const char *piece : pieces)
        text += QString::fromUtf8(piece) + QLatin1Char('\n');
    return text;
}

class HtmlTools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Data is shared static state; clearing it keeps one test's answer from reaching the next.
        GlobalGUI::Data.clear();
        window.show();
        // Construction problems are listed in the failure message, and the test stops before any
        // control lookups.
        ASSERT_TRUE(window.buildProblems().isEmpty()) << window.buildProblems().join(u'\n').toStdString();
    }

    TextArea *body(const char *page = "Tab2") const
    {
        // Control names are page prefix plus stem, e.g. Tab2 and TAMessageBodyHTML give
        // Tab2TAMessageBodyHTML.
        return window.control<TextArea>(QLatin1String(page) + u"TAMessageBodyHTML"_s);
    }
    QWidget *tool(const char *page, const QString &stem) const
    {
        return window.control(QLatin1String(page) + stem);
    }
    // Shows the HTML body of page 2 (which switches its tools on) with text, the caret at caret.
    void compose(const QString &text, int caret)
    {
        // Value 1 selects the HTML page of the bodies panel; value 0 selects the other page, which
        // switches the tools off again.
        window.control<TabPanel>(u"Tab2TPMailBodies"_s)->setValue(1);
        body()->setPlainText(text);
        QTextCursor cursor = body()->textCursor();
        cursor.setPosition(caret);
        body()->setTextCursor(cursor);
    }
    void chooseRow(const char *button, int row)
    {
        auto *menu = window.control<MenuButton>(QLatin1String(button));
        // Triggers the row's action directly, without showing the menu.
        menu->menu()->actions().at(row)->trigger();
    }

    WMain window;
};

// The body tab switches the twelve tools of its own page only; pages 7 and 8 only while a record is
// loaded; other names change nothing.
TEST_F(HtmlTools, theBodyTabSwitchesTheTwelveToolsOfItsOwnPage)
{
    const QStringList stems = zelt::ui::html::toolControlStems();
    // The count is pinned so the all-on and all-off lists below have one entry per stem.
    ASSERT_EQ(stems.size(), 12);
    auto states = [&](const char *page) {
        QList<bool> enabled;
        for (const QString &stem : stems)
            enabled.append(tool(page, stem)->isEnabled());
        return enabled;
    };
    const QList<bool> allOn(12, true), allOff(12, false);
    for (const char *page : {"Tab2", "Tab7", "Tab8"})
        EXPECT_EQ(states(page), allOff) << page;

    // Turning Tab2's panel to HTML enables only Tab2's tools; Tab7 stays off.
    window.control<TabPanel>(u"Tab2TPMailBodies"_s)->setValue(1);
    EXPECT_EQ(states("Tab2"), allOn);
    EXPECT_EQ(states("Tab7"), allOff);
    window.control<TabPanel>(u"Tab2TPMailBodies"_s)->setValue(0);
    EXPECT_EQ(states("Tab2"), allOff);

    for (const auto &[page, recordField] : {std::pair{"Tab7", "Tab7TFRecordLabel"}, std::pair{"Tab8", "Tab8TFRecordSubject"}}) {
        auto *panel = window.control<TabPanel>(QLatin1String(page) + u"TPMailBodies"_s);
        panel->setValue(1);
        // With its record field disabled, the HTML page leaves the page's tools off.
        EXPECT_EQ(states(page), allOff) << page << " without a record";
        panel->setValue(0);
        // Enabling the record field marks a record as loaded; the panel is set to 0 and back to 1
        // so the tools are reassessed on a page change.
        window.control(QLatin1String(recordField))->setEnabled(true);
        panel->setValue(1);
        EXPECT_EQ(states(page), allOn) << page << " with a record";
        panel->setValue(0);
        EXPECT_EQ(states(page), allOff) << page;
    }

    // Names for another page, for a dialog not yet registered, and Tab2's name in lower case all
    // leave every page off, so names must match exactly.
    GlobalGUI::HTMLOptionsController(u"WMain.Tab5TPMailBodies"_s, true);
    GlobalGUI::HTMLOptionsController(u"WAddTemplate.TPMailBodies"_s, true);
    GlobalGUI::HTMLOptionsController(u"wmain.tab2tpmailbodies"_s, true);
    for (const char *page : {"Tab2", "Tab7", "Tab8"})
        EXPECT_EQ(states(page), allOff) << page;
}

// Menu rows replace the selection with their snippet, on their own page's body only; a menu dismissed
// without a choice inserts nothing.
TEST_F(HtmlTools, menuRowsReplaceTheSelectionOfTheirOwnBody)
{
    // Caret 4 with the anchor kept to 8 selects "word" in "one word here"; row 2 of the HTML menu
    // replaces it with the link snippet and a line end.
    compose(u"one word here"_s, 4);
    QTextCursor word = body()->textCursor();
    word.setPosition(8, QTextCursor::KeepAnchor);
    body()->setTextCursor(word);
    chooseRow("Tab2BBFormatHTMLMenu", 2);
    EXPECT_EQ(body()->toPlainText(), u"one <a href = \"...\">...</a>\n here"_s);

    compose(u"ab"_s, 1);
    // Row 4 inserts the table snippet at caret 1, between a and b; one undo restores ab, so the
    // snippet went in as a single edit.
    chooseRow("Tab2BBFormatHTMLMenu", 4);
    EXPECT_EQ(body()->toPlainText(),
              u"a"_s + lines({"<table>", "<tr>", "<th>...</th>", "</tr>", "<tr>", "<td>...</td>", "</tr>", "</table>"}) +
                  u"b"_s);
    body()->undo();
    EXPECT_EQ(body()->toPlainText(), u"ab"_s);

    // setPlainText leaves Tab8's caret at 0, so the font snippet lands before x, while Tab2's body
    // stays ab.
    body("Tab8")->setPlainText(u"x"_s);
    chooseRow("Tab8BBFormatFonts", 0);
    EXPECT_EQ(body()->toPlainText(), u"ab"_s);
    EXPECT_EQ(body("Tab8")->toPlainText(), u"<font face = \"Arial,Helvetica,sans-serif\">...</font>\nx"_s);

    auto *menu = window.control<MenuButton>(u"Tab2BBFormatHTMLMenu"_s);
    // The HTML menu has 12 rows and each Fonts menu 7.
    EXPECT_EQ(menu->menu()->actions().size(), 12);
    EXPECT_EQ(window.control<MenuButton>(u"Tab7BBFormatFonts"_s)->menu()->actions().size(), 7);
    // Popping the menu up and closing it without a choice must insert nothing.
    menu->menu()->popup(QPoint(0, 0));
    menu->menu()->close();
    EXPECT_EQ(body()->toPlainText(), u"ab"_s);
}

// The table window: steps and typed digits hand back the five numbers; the table goes in at the caret
// as one edit.
TEST_F(HtmlTools, tableWindowInsertsItsTableAsOneEdit)
{
    compose(u"ab"_s, 1);
    onNextModal(u"WHTMLInsertTable"_s, [](QWidget *w) {
        EXPECT_EQ(w->findChild<QWidget *>(u"WHTMLInsertTableContent"_s)->size(), QSize(554, 194));
        // Rows steps from its default 1 to 2, columns is typed as 3 and border steps from 0 to 1;
        // with the untouched fields as 0 this gives Data 2|3|1|0|0.
        click(w, "BBRowsPlus");
        retype(w, "TFColumns", u"3"_s);
        click(w, "BBBorderPlus");
        click(w, "BBInsert");
    });
    // The click opens the window modally; the armed callback answers it inside this call.
    click(&window, "Tab2BBFormatInsertTable");
    EXPECT_EQ(GlobalGUI::Data, u"2|3|1|0|0"_s);
    EXPECT_EQ(body()->toPlainText(),
              u"a"_s + lines({"<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\">", "<tr>", "<td>...</td>",
                              "<td>...</td>", "<td>...</td>", "<tr>", "<td>...</td>", "<td>...</td>",
                              "<td>...</td>", "</table>"}) +
                  u"b"_s);
    // A single undo removes the whole table.
    body()->undo();
    EXPECT_EQ(body()->toPlainText(), u"ab"_s);
}

// Number fields hold digits only: typed or pasted letters are refused, an emptied field is refilled on
// key release, and the step buttons read the digits as a number.
TEST_F(HtmlTools, numberFieldsHoldDigitsOnly)
{
    WHTMLInsertTable table;
    table.show();
    auto *rows = table.control<QLineEdit>(u"TFRows"_s);
    auto *padding = table.control<QLineEdit>(u"TFCellPadding"_s);
    // Typed at the end of 1, the letter, space, minus, dot and bar are all refused, leaving 1.
    rows->setFocus();
    rows->end(false);
    QTest::keyClicks(rows, u"a -.|"_s);
    EXPECT_EQ(rows->text(), u"1"_s);
    // Left then 7 puts the digit before the 1, giving 71.
    QTest::keyClick(rows, Qt::Key_Left);
    QTest::keyClick(rows, Qt::Key_7);
    EXPECT_EQ(rows->text(), u"71"_s);
    rows->selectAll();
    // Clearing the field refills it on key release: rows with 1, padding with 0.
    QTest::keyClick(rows, Qt::Key_Backspace);
    EXPECT_EQ(rows->text(), u"1"_s);
    padding->selectAll();
    QTest::keyClick(padding, Qt::Key_Delete);
    EXPECT_EQ(padding->text(), u"0"_s);

    // A pasted text holding any non-digit is refused whole; 007 is kept as pasted.
    QApplication::clipboard()->setText(u"12a"_s);
    rows->selectAll();
    rows->paste();
    EXPECT_EQ(rows->text(), u"1"_s);
    QApplication::clipboard()->setText(u"007"_s);
    rows->selectAll();
    rows->paste();
    EXPECT_EQ(rows->text(), u"007"_s);
    // Plus reads 007 as 7 and writes 8 without the leading zeros.
    table.BBRowsPlus_Action();
    EXPECT_EQ(rows->text(), u"8"_s);

    // Each case sets a start text, calls one step slot directly and expects the new text. Rows
    // minus leaves both 1 and 0 as they are, while plus from 0 gives 1. Columns 2 becomes 1 and
    // border stops at 0. Spacing 007 minus reads 7 and gives 6. A 20-digit padding stays as it is
    // on plus.
    const struct
    {
        const char *field;
        const char *start;
        void (WHTMLInsertTable::*step)();
        const char *expected;
    } steps[] = {
        {"TFRows", "1", &WHTMLInsertTable::BBRowsMinus_Action, "1"},
        {"TFRows", "0", &WHTMLInsertTable::BBRowsMinus_Action, "0"},
        {"TFRows", "0", &WHTMLInsertTable::BBRowsPlus_Action, "1"},
        {"TFColumns", "2", &WHTMLInsertTable::BBColumnsMinus_Action, "1"},
        {"TFBorder", "1", &WHTMLInsertTable::BBBorderMinus_Action, "0"},
        {"TFBorder", "0", &WHTMLInsertTable::BBBorderMinus_Action, "0"},
        {"TFCellSpacing", "007", &WHTMLInsertTable::BBCellSpacingMinus_Action, "6"},
        {"TFCellPadding", "18446744073709551615", &WHTMLInsertTable::BBCellPaddingPlus_Action,
         "18446744073709551615"},
    };
    for (const auto &s : steps) {
        auto *field = table.control<QLineEdit>(QLatin1String(s.field));
        field->setText(QLatin1String(s.start));
        (table.*s.step)();
        EXPECT_EQ(field->text(), QLatin1String(s.expected)) << s.field << " " << s.start;
    }

    // The image window is never shown; its step slots work on the fields directly.
    WHTMLInsertImage image;
    // Height and width move by ten: 15 minus gives 5, 10 minus stays 10, 9990 plus gives 10000 and
    // 007 plus reads 7 and gives 17; border moves by one.
    const struct
    {
        const char *field;
        const char *start;
        void (WHTMLInsertImage::*step)();
        const char *expected;
    } imageSteps[] = {
        {"TFHeight", "15", &WHTMLInsertImage::BBHeightMinus_Action, "5"},
        {"TFHeight", "10", &WHTMLInsertImage::BBHeightMinus_Action, "10"},
        {"TFWidth", "9990", &WHTMLInsertImage::BBWidthPlus_Action, "10000"},
        {"TFWidth", "007", &WHTMLInsertImage::BBWidthPlus_Action, "17"},
        {"TFBorder", "0", &WHTMLInsertImage::BBBorderPlus_Action, "1"},
    };
    for (const auto &s : imageSteps) {
        auto *field = image.control<QLineEdit>(QLatin1String(s.field));
        field->setText(QLatin1String(s.start));
        (image.*s.step)();
        EXPECT_EQ(field->text(), QLatin1String(s.expected)) << s.field << " " << s.start;
    }
}

// Cancel, Escape and the close box all hand back "Cancel": nothing is inserted, and an earlier field
// list left in Data is not used again.
TEST_F(HtmlTools, everyCloseButInsertWritesCancel)
{
    compose(u"ab"_s, 1);
    // Three ways out other than Insert: the Cancel button, Escape typed into the window's first
    // line edit, and the close box.
    const std::function<void(QWidget *)> closes[] = {
        [](QWidget *w) { click(w, "BBCancel"); },
        [](QWidget *w) { QTest::keyClick(w->findChild<QLineEdit *>(), Qt::Key_Escape); },
        [](QWidget *w) { w->close(); },
    };
    for (const auto &close : closes) {
        for (const char *window : {"WHTMLInsertTable", "WHTMLInsertList", "WHTMLInsertLink", "WHTMLInsertImage"}) {
            SCOPED_TRACE(window);
            // A stale answer is left in Data first, so the empty Data checked below shows the
            // closed window cleared it.
            GlobalGUI::Data = u"2|2|0|0|0"_s;
            onNextModal(QLatin1String(window), close);
            const QString target = u"WMain.Tab2TAMessageBodyHTML"_s;
            // Each window is opened by its own GlobalGUI call, which returns whether something was
            // inserted.
            const bool inserted = QLatin1String(window) == QLatin1String("WHTMLInsertTable")  ? GlobalGUI::HTMLBodyInsertTable(target)
                                  : QLatin1String(window) == QLatin1String("WHTMLInsertList") ? GlobalGUI::HTMLBodyInsertList(target)
                                  : QLatin1String(window) == QLatin1String("WHTMLInsertLink") ? GlobalGUI::HTMLBodyInsertLink(target)
                                                                                              : GlobalGUI::HTMLBodyInsertImage(target);
            EXPECT_FALSE(inserted);
            EXPECT_TRUE(GlobalGUI::Data.isEmpty());
            EXPECT_EQ(body()->toPlainText(), u"ab"_s);
        }
    }
}

// The list, link and image windows: their answers become the list, the link and the image tag.
TEST_F(HtmlTools, listLinkAndImageWindowsInsertTheirTags)
{
    // An empty body with the caret at 0, so the inserted text is the whole body.
    compose(QString(), 0);
    onNextModal(u"WHTMLInsertList"_s, [](QWidget *w) {
        // With index 1 of PMEntries and two plus steps, the list comes out as <ol> with three
        // items.
        child<QComboBox>(w, "PMEntries")->setCurrentIndex(1);
        click(w, "BBEntriesPlus");
        click(w, "BBEntriesPlus");
        click(w, "BBInsert");
    });
    click(&window, "Tab2BBFormatInsertList");
    EXPECT_EQ(body()->toPlainText(), lines({"<ol>", "<li>...</li>", "<li>...</li>", "<li>...</li>", "</ol>"}));

    compose(QString(), 0);
    onNextModal(u"WHTMLInsertLink"_s, [](QWidget *w) {
        retype(w, "TFLink", u"example.org/a|b"_s);
        child<QComboBox>(w, "CBTarget")->setCurrentIndex(3);
        click(w, "BBInsert");
        // Checked after Insert: the link text field still holds its default "...".
        EXPECT_EQ(child<QLineEdit>(w, "TFLinkText")->text(), u"..."_s);
    });
    click(&window, "Tab2BBFormatInsertLink");
    EXPECT_EQ(GlobalGUI::Data, u"http://example.org/a|b|...|_blank|..."_s);
    // The "|" typed into the address moves the greedy fields as the reading rule says.
    EXPECT_EQ(body()->toPlainText(), u"<a href=\"http://example.org/a|b\" target=\"_blank\" title=\"...\">...</a>\n"_s);

    compose(QString(), 0);
    onNextModal(u"WHTMLInsertLink"_s, [](QWidget *w) { click(w, "BBInsert"); });
    click(&window, "Tab2BBFormatInsertLink");
    EXPECT_EQ(GlobalGUI::Data, u"http://|...|_self|..."_s);

    compose(QString(), 0);
    onNextModal(u"WHTMLInsertImage"_s, [](QWidget *w) { click(w, "BBInsert"); });
    click(&window, "Tab2BBFormatInsertImage");
    EXPECT_EQ(GlobalGUI::Data, u"http://|10|10|0|..."_s);
    EXPECT_EQ(body()->toPlainText(), u"<img src=\"http://\" height=\"10\" width=\"10\" border=\"0\" alt=\"...\">\n"_s);

    // A target that is none of the five shows the window and inserts nothing.
    onNextModal(u"WHTMLInsertList"_s, [](QWidget *w) { click(w, "BBInsert"); });
    EXPECT_TRUE(GlobalGUI::HTMLBodyInsertList(u"WMain.Tab5TAMessageBodyHTML"_s));
    EXPECT_EQ(window.control<TextArea>(u"Tab5TAMessageBodyHTML"_s)->toPlainText(), QString());
}

// A table or list over the ceiling is refused with a notice; the body stays as it was.
TEST_F(HtmlTools, oversizedTablesAndListsAreRefused)
{
    compose(u"ab"_s, 1);
    QStringList notices;
    // Records the notice headline and dismisses the notice with its one button.
    auto answerNotice = [&notices](QWidget *w) {
        notices.append(child<QLabel>(w, "LHeadline")->text());
        click(w, "BBAction");
    };
    onNextModal(u"WHTMLInsertTable"_s, [&](QWidget *w) {
        retype(w, "TFRows", u"999999"_s);
        // Armed inside the table window's callback, just before Insert raises the notice over that
        // window.
        onNextModal(u"WGenericOneButtonDialogue"_s, answerNotice);
        click(w, "BBInsert");
    });
    // Both oversized requests return false, and one notice appears for each window.
    EXPECT_FALSE(GlobalGUI::HTMLBodyInsertTable(u"WMain.Tab2TAMessageBodyHTML"_s));
    onNextModal(u"WHTMLInsertList"_s, [&](QWidget *w) {
        retype(w, "TFItems", u"10001"_s);
        onNextModal(u"WGenericOneButtonDialogue"_s, answerNotice);
        click(w, "BBInsert");
    });
    EXPECT_FALSE(GlobalGUI::HTMLBodyInsertList(u"WMain.Tab2TAMessageBodyHTML"_s));
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(body()->toPlainText(), u"ab"_s);
}

// The skeleton goes in at the very top; the colour code replaces the selection, without a line end.
TEST_F(HtmlTools, skeletonAtTheTopAndColourCodeAtTheSelection)
{
    compose(u"xyz"_s, 1);
    QTextCursor selection = body()->textCursor();
    selection.setPosition(2, QTextCursor::KeepAnchor);
    body()->setTextCursor(selection);
    // Clicked twice with y selected: each skeleton goes in at the very top, not over the
    // selection, so two copies precede xyz.
    click(&window, "Tab2BBFormatHTMLStructure");
    click(&window, "Tab2BBFormatHTMLStructure");
    const QString skeleton = lines({"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                    "\"http://www.w3.org/TR/html4/loose.dtd\">",
                                    "<html>", "<head>...</head>", "<body>", "...", "</body>", "</html>"});
    EXPECT_EQ(body()->toPlainText(), skeleton + skeleton + u"xyz"_s);

    compose(u"a red b"_s, 2);
    QTextCursor word = body()->textCursor();
    // Positions 2 to 5 select "red" in "a red b".
    word.setPosition(5, QTextCursor::KeepAnchor);
    body()->setTextCursor(word);
    onNextModal(u"HTMLColourPicker"_s, [](QWidget *w) {
        auto *picker = static_cast<QColorDialog *>(w);
        EXPECT_EQ(picker->currentColor(), QColor(Qt::black));
        // 255, 8, 160 is written as #FF08A0: each component as two upper-case hex digits.
        picker->setCurrentColor(QColor(255, 8, 160));
        picker->accept();
    });
    EXPECT_TRUE(GlobalGUI::HTMLBodyColourPicker(u"WMain.Tab2TAMessageBodyHTML"_s));
    EXPECT_EQ(body()->toPlainText(), u"a #FF08A0 b"_s);
    // Rejecting the picker returns false and leaves the text as it was.
    onNextModal(u"HTMLColourPicker"_s, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_FALSE(GlobalGUI::HTMLBodyColourPicker(u"WMain.Tab2TAMessageBodyHTML"_s));
    EXPECT_EQ(body()->toPlainText(), u"a #FF08A0 b"_s);
}

// The preview gets the subject and the HTML body exactly as they stand.
TEST_F(HtmlTools, previewPassesSubjectAndBodyUnchanged)
{
    QList<QStringList> opened;
    // The opener hook takes the place of opening the preview window, so the texts are captured; it
    // is cleared right after the click.
    App::SetWindowTextsOpener(u"WPreviewHTML"_s, [&opened](const QStringList &texts) { opened.append(texts); });
    compose(u"<p>[[FirstName]]</p>"_s, 0);
    window.control<QLineEdit>(u"Tab2TFSubject"_s)->setText(u"Hello [[LastName]]"_s);
    click(&window, "Tab2BBPreviewHTML");
    App::SetWindowTextsOpener(u"WPreviewHTML"_s, {});
    ASSERT_EQ(opened.size(), 1);
    // Subject first, then body; the [[...]] placeholders are passed on unreplaced.
    EXPECT_EQ(opened.first(), (QStringList{u"Hello [[LastName]]"_s, u"<p>[[FirstName]]</p>"_s}));
}

// Import: an empty body takes the file directly; otherwise Replace, Append (after one line end) or
// Cancel; an unreadable or oversized file gets a notice naming it and leaves the body unchanged.
TEST_F(HtmlTools, importReplacesAppendsOrCancels)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"page.html"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>\xC3\xA4</p>");
    }
    auto importWith = [&](const QString &file, const char *answer) {
        // The question dialog is armed inside the file dialog's callback, before the file is
        // chosen, because it only appears after the file dialog accepts.
        onNextModal(u"HTMLImportFileDialog"_s, [file, answer](QWidget *w) {
            if (answer)
                onNextModal(u"WGenericThreeButtonDialogue"_s, [answer](QWidget *q) { click(q, answer); });
            chooseFile(w, file);
        });
        // HTMLBodyImportFile returns true in every case tested here, including cancels and refused
        // files; the body shows the outcome.
        EXPECT_TRUE(GlobalGUI::HTMLBodyImportFile(u"WMain.Tab2TAMessageBodyHTML"_s));
    };
    compose(QString(), 0);
    // An empty body takes the file without the three-button question, so no answer is armed.
    importWith(path, nullptr);
    EXPECT_EQ(body()->toPlainText(), u"<p>\u00E4</p>"_s);

    const struct
    {
        const char *answer;
        QString expected;
    } cases[] = {
        {"BBAction1", u"<p>\u00E4</p>"_s},
        {"BBAction2", u"old\n\n<p>\u00E4</p>"_s},
        {"BBAction3", u"old\n"_s},
    };
    // BBAction1 replaces. BBAction2 appends after the existing line end plus one more, so "old\n"
    // becomes "old\n\n" before the file. BBAction3 cancels.
    for (const auto &c : cases) {
        compose(u"old\n"_s, 0);
        importWith(path, c.answer);
        EXPECT_EQ(body()->toPlainText(), c.expected) << c.answer;
    }

    const QString large = folder.filePath(u"large.html"_s);
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit is enough for the notice; the exact limit is accepted in the
        // next test.
        ASSERT_TRUE(file.resize(zelt::ui::html::kMaxHtmlFileSize + 1));
    }
    compose(u"old"_s, 0);
    QString notice;
    onNextModal(u"HTMLImportFileDialog"_s, [&](QWidget *w) {
        onNextModal(u"WGenericOneButtonDialogue"_s, [&notice](QWidget *q) {
            notice = child<QLabel>(q, "LMessage")->text();
            click(q, "BBAction");
        });
        chooseFile(w, large);
    });
    EXPECT_TRUE(GlobalGUI::HTMLBodyImportFile(u"WMain.Tab2TAMessageBodyHTML"_s));
    EXPECT_TRUE(notice.contains(u"large.html"_s)) << notice.toStdString();
    EXPECT_EQ(body()->toPlainText(), u"old"_s);

    // A file that goes away between the dialog and the reading: a notice naming it and why.
    notice.clear();
    onNextModal(u"HTMLImportFileDialog"_s, [&](QWidget *w) {
        onNextModal(u"WGenericOneButtonDialogue"_s, [&notice](QWidget *q) {
            notice = child<QLabel>(q, "LMessage")->text();
            click(q, "BBAction");
        });
        chooseFile(w, path);
        // Removed after the name is chosen but before the dialog returns, so the file is gone when
        // the import reads it.
        QFile::remove(path);
    });
    EXPECT_TRUE(GlobalGUI::HTMLBodyImportFile(u"WMain.Tab2TAMessageBodyHTML"_s));
    // The notice gives the path with native separators, then the reason on its own line.
    EXPECT_EQ(notice, QDir::toNativeSeparators(path) + u"\nThe file does not exist any more."_s);
    EXPECT_EQ(body()->toPlainText(), u"old"_s);

    // A rejected file dialog changes nothing.
    onNextModal(u"HTMLImportFileDialog"_s, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_TRUE(GlobalGUI::HTMLBodyImportFile(u"WMain.Tab2TAMessageBodyHTML"_s));
    EXPECT_EQ(body()->toPlainText(), u"old"_s);
}

TEST(HtmlFileReading, refusesFoldersMissingAndOversizedFiles)
{
    QTemporaryDir folder;
    const QString big = folder.filePath(u"big.htm"_s);
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(zelt::ui::html::kMaxHtmlFileSize + 1));
    file.close();
    const QString exact = folder.filePath(u"exact.htm"_s);
    QFile limit(exact);
    ASSERT_TRUE(limit.open(QIODevice::WriteOnly));
    ASSERT_TRUE(limit.resize(zelt::ui::html::kMaxHtmlFileSize));
    limit.close();
    // A folder, a missing path and a file one byte over the limit each fail with a non-empty
    // failure text.
    for (const QString &refused : {folder.path(), folder.filePath(u"gone.html"_s), big}) {
        const auto read = zelt::ui::html::readHtmlFile(refused);
        EXPECT_FALSE(read.ok) << refused.toStdString();
        EXPECT_FALSE(read.failure.isEmpty());
    }
    // A file of exactly kMaxHtmlFileSize bytes is still accepted.
    EXPECT_TRUE(zelt::ui::html::readHtmlFile(exact).ok);
}

// A dialog's tool bar, bound by one call, works on the dialog's own body; until a dialog registers,
// its names insert nothing.
TEST_F(HtmlTools, aDialogBindsItsToolBarWithOneCall)
{
    const QString target = u"WAddTemplate.TAMessageBodyHTML"_s;
    EXPECT_TRUE(GlobalGUI::HTMLBuildStructure(target));

    QPointer<QWidget> dialog = new QWidget;
    dialog->setObjectName(u"WAddTemplate"_s);
    // Builds one control per tool stem on a bare widget named WAddTemplate: ST stems as labels,
    // Menu and Fonts stems as menu buttons, the rest as push buttons, all disabled so that
    // enabling can be observed.
    for (const QString &stem : zelt::ui::html::toolControlStems()) {
        QWidget *control = stem.startsWith(u"ST"_s)           ? static_cast<QWidget *>(new QLabel(dialog))
                           : stem.endsWith(u"Menu"_s) || stem.endsWith(u"Fonts"_s) ? static_cast<QWidget *>(new MenuButton(dialog))
                                                                                 : new QPushButton(dialog);
        control->setObjectName(stem);
        control->setEnabled(false);
    }
    auto *area = new TextArea(dialog);
    auto *subject = new QLineEdit(dialog);
    auto *bodies = new TabPanel(dialog);
    bodies->addPage(u"text"_s);
    bodies->addPage(u"html"_s);
    // bind takes the editor kind, the dialog, its body, subject and bodies panel; after it, the
    // dialog's tools follow its own panel.
    GlobalGUI::HTMLToolBar::bind(zelt::ui::html::Editor::AddTemplate, dialog, area, subject, bodies, true);

    bodies->setValue(1);
    for (const QString &stem : zelt::ui::html::toolControlStems())
        EXPECT_TRUE(dialog->findChild<QWidget *>(stem)->isEnabled()) << stem.toStdString();
    // The main window's Tab2 tools are untouched by the dialog's page switch.
    EXPECT_FALSE(window.control(u"Tab2BBFormatFonts"_s)->isEnabled());
    area->setPlainText(u"x"_s);
    dialog->findChild<QPushButton *>(u"BBFormatHTMLStructure"_s)->click();
    EXPECT_TRUE(area->toPlainText().startsWith(u"<!DOCTYPE"_s));
    auto *fonts = dialog->findChild<MenuButton *>(u"BBFormatFonts"_s);
    ASSERT_EQ(fonts->menu()->actions().size(), 7);
    // Row 3 of the seven font rows inserts the Symbol font snippet into the dialog's area, not the
    // main body.
    fonts->menu()->actions().at(3)->trigger();
    EXPECT_TRUE(area->toPlainText().contains(u"<font face = \"Symbol\">...</font>\n"_s));
    EXPECT_TRUE(body()->toPlainText().isEmpty());
    bodies->setValue(0);
    EXPECT_FALSE(dialog->findChild<QWidget *>(u"BBPreviewHTML"_s)->isEnabled());

    // Deleting the dialog removes its registration, so editorBody reports nullptr and the name
    // again inserts nothing.
    delete dialog;
    EXPECT_EQ(zelt::ui::html::editorBody(zelt::ui::html::Editor::AddTemplate), nullptr);
    EXPECT_TRUE(GlobalGUI::HTMLBuildStructure(target));
}

} // namespace
