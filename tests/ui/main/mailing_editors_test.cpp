// The mailing editors of the templates and scheduler pages on the real main window: attachment lists,
// command-tag menus, the scheduler's template loader, its date rule as loaded and corrected, and the
// order and selection of its record list.

#include "record_form_fixture.h"

#include "ui/common/controls.h"
#include "ui/main/attachment_list.h"
#include "ui/main/form_controls.h"
#include "platform/network_status.h"
#include "app/app.h"

#include <QMenu>
#include <QTest>
#include <QTextCursor>

using namespace Qt::StringLiterals;
using zelt::ui::ListBox;

namespace {

using namespace zelt::test;

// Works the templates and scheduler pages through their real controls, with attachment files taken
// from a temporary folder outside the working folders.
class MailingEditors : public RecordFormWindow
{
protected:
    // Clears the file chooser, whose function may hold a path in this test's temporary folder.
    void TearDown() override
    {
        zelt::ui::setAttachmentFileChooser({});
        RecordFormWindow::TearDown();
    }
    // Clicks column 1 of the given row, so the list's own selection handling runs.
    void clickRow(const char *listName, int row) const
    {
        auto *list = control<ListBox>(listName);
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // A real left click, so the control's click handlers run.
    void click(const char *name) const { QTest::mouseClick(control(name), Qt::LeftButton); }
    // Sets the pop-up to the row holding label. Setting currentIndex triggers the pop-up's own
    // change handling, as a user's choice would.
    void choose(const char *popupName, const QString &label) const
    {
        auto *popup = control<QComboBox>(popupName);
        popup->setCurrentIndex(zelt::ui::form::popupRowOf(*popup, label));
    }
    // A file outside the working folders, offered by the file chooser from now on.
    QString offer(const QString &name, const QByteArray &bytes)
    {
        const QString path = outside.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        zelt::ui::setAttachmentFileChooser([path](QWidget *) { return path; });
        return path;
    }
    // One scheduled mailing with a body and a template, shown on page 8.
    void showScheduled(const QString &timeCode = u"10.3"_s)
    {
        addList(u"News"_s);
        addLanguage(u"English"_s);
        addScheduled(u"2025-01"_s, timeCode, volumeOf({u"old.txt"_s}));
        App::DBScheduler().execute(u"UPDATE Redidaza SET MessageBodyText = 'body'"_s);
        open();
        clickRow("Tab8LBRecords", 0);
    }

    // Removed with the fixture, along with every offered file.
    QTemporaryDir outside;
};

TEST_F(MailingEditors, bothAttachmentListsChangeFolderAndListTogetherAndMarkTheForm)
{
    struct Page
    {
        const char *tab, *records, *list, *add, *remove, *folder, *save;
    };
    // Both pages start from one record with the attachment old.txt and a text body.
    addTemplate(u"Offer"_s, u"Our offer"_s, volumeOf({u"old.txt"_s}));
    App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyText = 'body'"_s);
    addList(u"News"_s);
    addLanguage(u"English"_s);
    addScheduled(u"2025-01"_s, u"10.3"_s, volumeOf({u"old.txt"_s}));
    App::DBScheduler().execute(u"UPDATE Redidaza SET MessageBodyText = 'body'"_s);
    open();
    for (const Page &p : {Page{"TabTemplates", "Tab7LBRecords", "Tab7LBAttachments", "Tab7BBAttachmentsAdd",
                               "Tab7BBAttachmentsDelete", "CurrentTemplate/Attachments", "Tab7BBUpdateRecord"},
                          Page{"TabScheduler", "Tab8LBRecords", "Tab8LBAttachments", "Tab8BBAttachmentsAdd",
                               "Tab8BBAttachmentsDelete", "CurrentScheduledMailing/Attachments",
                               "Tab8BBUpdateRecord"}}) {
        SCOPED_TRACE(p.tab);
        clickRow(p.records, 0);
        auto *list = control<ListBox>(p.list);
        // Each row shows the size in MB and the name, and the small old.txt shows 0.00 MB.
        EXPECT_EQ(column(list, 0), QStringList{u"0.00 MB | old.txt"_s});
        EXPECT_FALSE(enabled(p.remove));

        // The same name in other letters: the question; "Cancel" changes nothing, the form's mark included.
        offer(u"OLD.TXT"_s, QByteArray(1048576, 'x'));
        {
            // Cancelled at the replace question, so neither the folder nor the list changes.
            Answers answers({u"BBAction2"_s});
            click(p.add);
            EXPECT_EQ(answers.asked(), QStringList{u"Do you want to replace this file ?"_s});
        }
        EXPECT_EQ(filesIn(QString::fromLatin1(p.folder)), QStringList{u"old.txt"_s});
        EXPECT_EQ(list->records()->rowCount(), 1);
        EXPECT_FALSE(unsaved(p.tab));
        EXPECT_FALSE(enabled(p.save));

        // A new name: copied and listed without a question.
        offer(u"new.pdf"_s, QByteArray(1048576, 'y'));
        click(p.add);
        // The folder's files are compared in name order, while the list keeps adding order.
        EXPECT_EQ(filesIn(QString::fromLatin1(p.folder)), (QStringList{u"new.pdf"_s, u"old.txt"_s}));
        EXPECT_EQ(column(list, 0), (QStringList{u"0.00 MB | old.txt"_s, u"1.00 MB | new.pdf"_s}));
        EXPECT_TRUE(unsaved(p.tab));
        EXPECT_TRUE(enabled(p.save));

        // A folder: the notice, nothing changes.
        zelt::ui::setAttachmentFileChooser([this](QWidget *) { return outside.path(); });
        {
            Answers answers({u"BBAction"_s});
            click(p.add);
            EXPECT_EQ(answers.asked(), QStringList{u"Important information - please confirm !"_s});
        }
        EXPECT_EQ(list->records()->rowCount(), 2);

        // "-" follows the selection; "Cancel" keeps the file but takes "-" away all the same.
        list->setSelectedRow(0);
        EXPECT_TRUE(enabled(p.remove));
        {
            // Cancelled at the delete question. "-" is disabled even though the file stays.
            Answers answers({u"BBAction2"_s});
            click(p.remove);
        }
        EXPECT_FALSE(enabled(p.remove));
        EXPECT_EQ(list->records()->rowCount(), 2);
        // Row 1 is new.pdf, the file then confirmed for deletion.
        list->setSelectedRow(1);
        {
            Answers answers({u"BBAction1"_s});
            click(p.remove);
            EXPECT_EQ(answers.asked(), QStringList{u"Do you really want to delete this file ?"_s});
        }
        EXPECT_EQ(filesIn(QString::fromLatin1(p.folder)), QStringList{u"old.txt"_s});
        EXPECT_EQ(column(list, 0), QStringList{u"0.00 MB | old.txt"_s});
        EXPECT_FALSE(enabled(p.remove));
    }
}

TEST_F(MailingEditors, theCommandTagMenusOfBothPagesPutTheChoiceOverTheSelection)
{
    addTemplate(u"Offer"_s, u"Our offer"_s);
    App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyText = 'body'"_s);
    addList(u"News"_s);
    addLanguage(u"English"_s);
    addScheduled(u"2025-01"_s, u"10.3"_s);
    open();
    clickRow("Tab7LBRecords", 0);
    clickRow("Tab8LBRecords", 0);
    // entries is the menu's entry count with separators included. body tells whether the body-only
    // tags are offered.
    struct Case
    {
        const char *field;
        const char *tab;
        qsizetype entries;
        bool body;
    };
    // Subjects offer 20 entries and bodies 25, the same on both pages.
    for (const Case &c : {Case{"Tab7TFRecordSubject", "TabTemplates", 20, false},
                          Case{"Tab7TAMessageBodyText", "TabTemplates", 25, true},
                          Case{"Tab7TAMessageBodyHTML", "TabTemplates", 25, true},
                          Case{"Tab8TFRecordSubject", "TabScheduler", 20, false},
                          Case{"Tab8TAMessageBodyText", "TabScheduler", 25, true},
                          Case{"Tab8TAMessageBodyHTML", "TabScheduler", 25, true}}) {
        SCOPED_TRACE(c.field);
        // Clears the page's unsaved mark, so the check after the insert shows the mark the insert
        // itself set.
        window->DBStatus().set(u"UnsavedActions"_s + QLatin1String(c.tab), false);
        QWidget *field = control(c.field);
        auto *line = qobject_cast<zelt::ui::TextField *>(field);
        auto *area = qobject_cast<zelt::ui::TextArea *>(field);
        QMenu menu;
        // Built through the field's bound handler, as its context menu is.
        EXPECT_FALSE(line ? line->constructContextualMenu(&menu, 0, 0) : area->constructContextualMenu(&menu, 0, 0));
        const QList<QAction *> actions = menu.actions();
        QStringList texts;
        for (const QAction *action : actions)
            texts.append(action->text());
        EXPECT_EQ(texts.size(), c.entries);
        EXPECT_EQ(texts.contains(u"<.RemovalLink>"_s), c.body);
        EXPECT_EQ(texts.contains(u"<.ListDescription>"_s), c.body);
        // The system mails' own tags are never offered on these pages.
        EXPECT_FALSE(texts.contains(u"<.FoundErrors>"_s) || texts.contains(u"<.OptInConfirmationLink>"_s));
        if (c.body) {
            // In a body menu, index 23 is a separator and index 24, the last, opens the block
            // builder.
            EXPECT_TRUE(actions.at(23)->isSeparator());
            EXPECT_EQ(texts.last(), u"If/Then/Else Statement"_s);
        }

        const auto act = [&](QAction *hit) { return line ? line->contextualMenuAction(hit) : area->contextualMenuAction(hit); };
        // "Dear NAME," with characters 5 to 8, "NAME", selected in the field's own way.
        const auto selectName = [&] {
            if (line) {
                line->setText(u"Dear NAME,"_s);
                line->setSelection(5, 4);
            } else {
                area->setPlainText(u"Dear NAME,"_s);
                QTextCursor cursor = area->textCursor();
                cursor.setPosition(5);
                cursor.setPosition(9, QTextCursor::KeepAnchor);
                area->setTextCursor(cursor);
            }
        };
        selectName();
        // Setting the text may have set the mark already, so it is cleared again before the
        // insert.
        window->DBStatus().set(u"UnsavedActions"_s + QLatin1String(c.tab), false);
        EXPECT_FALSE(act(actions.at(int(texts.indexOf(u"<.FirstName>"_s)))));
        EXPECT_EQ(text(c.field), u"Dear <.FirstName>,"_s);
        EXPECT_TRUE(unsaved(c.tab));
        // Subjects have no block builder, so their case ends here.
        if (!c.body)
            continue;
        // The block builder closed without a block leaves the text and its selection.
        selectName();
        {
            // Closing the block builder window without building a block.
            Answers answers({u"BBClose"_s});
            act(actions.last());
            EXPECT_EQ(answers.asked(), QStringList{u"WIfThenElseStatementTool"_s});
        }
        EXPECT_EQ(text(c.field), u"Dear NAME,"_s);
        // The selection survives the closed builder.
        EXPECT_EQ(area->textCursor().selectedText(), u"NAME"_s);
    }
}

TEST_F(MailingEditors, theTemplateLoaderReplacesTextsAndAttachmentsOnlyWhenConfirmedAndReadable)
{
    // Offer has two attachments and an HTML body, and no text body.
    addTemplate(u"Offer"_s, u"Our offer"_s, volumeOf({u"price.pdf"_s, u"terms.txt"_s}));
    App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyHTML = '<p>offer' WHERE Label = 'Offer'"_s);
    addTemplate(u"Plain"_s, u"Plain"_s);
    addTemplate(u"Gone"_s, u"Gone"_s);
    // Broken's attachment data cannot be read as a volume.
    addTemplate(u"Broken"_s, u"Broken"_s, QByteArray("not a volume at all, only bytes"));
    // The shown scheduled mailing has the date rule 10.3 and the default subject "Subject".
    showScheduled();
    EXPECT_FALSE(unsaved("TabScheduler"));
    const QString schedulerFolder = u"CurrentScheduledMailing/Attachments"_s;
    auto *popup = control<QComboBox>("Tab8PMMailingTemplate");
    // Sorted, so the check does not depend on the pop-up's own row order.
    const auto offered = [popup] {
        QStringList rows = popupRows(popup);
        rows.sort();
        return rows;
    };
    EXPECT_EQ(offered(), (QStringList{u"Broken"_s, u"Gone"_s, u"Offer"_s, u"Plain"_s}));

    // A shown scheduled mailing has a date rule: the question always comes; "Cancel" changes nothing.
    {
        // Cancelled at the template question, so nothing is loaded and the pop-up is reset.
        Answers answers({u"BBAction2"_s});
        choose("Tab8PMMailingTemplate", u"Offer"_s);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to use the contents of the template ?"_s});
    }
    EXPECT_EQ(popup->currentIndex(), -1);
    EXPECT_EQ(text("Tab8TFRecordSubject"), u"Subject"_s);
    EXPECT_EQ(filesIn(schedulerFolder), QStringList{u"old.txt"_s});
    EXPECT_FALSE(unsaved("TabScheduler"));

    {
        // Confirmed, so Offer's texts and attachments replace the scheduled mailing's.
        Answers answers({u"BBAction1"_s});
        choose("Tab8PMMailingTemplate", u"Offer"_s);
    }
    EXPECT_EQ(text("Tab8TFRecordSubject"), u"Our offer"_s);
    EXPECT_EQ(text("Tab8TAMessageBodyHTML"), u"<p>offer"_s);
    // The text body that was "body" is empty, because Offer has none: texts are replaced, not
    // merged.
    EXPECT_EQ(text("Tab8TAMessageBodyText"), QString());
    EXPECT_EQ(text("Tab8PMMailingTemplate"), u"Offer"_s);
    // old.txt is gone, and only the template's files are in the folder.
    EXPECT_EQ(filesIn(schedulerFolder), (QStringList{u"price.pdf"_s, u"terms.txt"_s}));
    EXPECT_EQ(column(control<ListBox>("Tab8LBAttachments"), 0),
              (QStringList{u"0.00 MB | price.pdf"_s, u"0.00 MB | terms.txt"_s}));
    EXPECT_TRUE(unsaved("TabScheduler"));
    // Date rule, list and language stay.
    EXPECT_TRUE(control<QAbstractButton>("Tab8RBAbsoluteDate")->isChecked());
    EXPECT_EQ(text("Tab8PMDay"), u"10"_s);
    EXPECT_EQ(text("Tab8PMMailingList"), u"News"_s);
    EXPECT_EQ(text("Tab8PMMailingLanguage"), u"English"_s);

    // A damaged volume and a template gone since the pop-up was filled change nothing; the gone one is
    // no longer offered.
    App::DBMailingTemplates().execute(u"DELETE FROM Templates WHERE Label = 'Gone'"_s);
    App::DBMailingTemplates().commit();
    for (const QString &label : {u"Broken"_s, u"Gone"_s}) {
        SCOPED_TRACE(label.toStdString());
        {
            // Confirmed, yet neither template changes the subject, the files or the list.
            Answers answers({u"BBAction1"_s});
            choose("Tab8PMMailingTemplate", label);
        }
        EXPECT_EQ(text("Tab8TFRecordSubject"), u"Our offer"_s);
        EXPECT_EQ(filesIn(schedulerFolder), (QStringList{u"price.pdf"_s, u"terms.txt"_s}));
        EXPECT_EQ(control<ListBox>("Tab8LBAttachments")->records()->rowCount(), 2);
    }
    // Only Broken's failure is expected in the log with this wording.
    EXPECT_TRUE(logText().contains(u"the template \"Broken\" could not be loaded"_s));
    EXPECT_EQ(offered(), (QStringList{u"Broken"_s, u"Offer"_s, u"Plain"_s}));

    // A template without attachments leaves none.
    {
        // Plain has no attachments, so the folder and the list end up empty.
        Answers answers({u"BBAction1"_s});
        choose("Tab8PMMailingTemplate", u"Plain"_s);
    }
    EXPECT_TRUE(filesIn(schedulerFolder).isEmpty());
    EXPECT_EQ(control<ListBox>("Tab8LBAttachments")->records()->rowCount(), 0);
    EXPECT_EQ(text("Tab8TFRecordSubject"), u"Plain"_s);
}

TEST_F(MailingEditors, aLoadedScheduledMailingShowsItsStoredDateRuleUnmodified)
{
    // A time code with a dot is stored as day and month. One without a dot is taken as a relative
    // day count. The expected pop-up texts are listed with each code.
    struct Case
    {
        QString timeCode;
        bool absolute;
        QString day, month, days;
    };
    // 31.2 and 31.4 show their stored day unchanged. 0.13 is absolute but fills neither pop-up.
    // 400 and "abc" select the relative rule with no day count.
    const Case cases[] = {
        {u"24.12"_s, true, u"24"_s, u"December"_s, QString()},
        {u"31.2"_s, true, u"31"_s, u"February"_s, QString()},
        {u"31.4"_s, true, u"31"_s, u"April"_s, QString()},
        {u"0.13"_s, true, QString(), QString(), QString()},
        {u"1"_s, false, QString(), QString(), u"1"_s},
        {u"400"_s, false, QString(), QString(), QString()},
        {u"abc"_s, false, QString(), QString(), QString()},
    };
    addList(u"News"_s);
    addLanguage(u"English"_s);
    // Identifiers run from "2025-1" to "2025-7" in case order.
    int number = 0;
    for (const Case &c : cases)
        addScheduled(u"2025-"_s + QString::number(++number), c.timeCode);
    open();
    auto *list = control<ListBox>("Tab8LBRecords");
    ASSERT_EQ(list->model()->rowCount(), int(std::size(cases)));
    // Show each after a 31st of a long month, so a correction would have something to lower.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        // The list's order need not match the cases, so each row is mapped back through its
        // identifier. For example, "2025-3" gives mid(5) 3 and cases[2].
        const QString identifier = list->records()->tag(list->modelRow(row), 0).toString();
        const Case &c = cases[identifier.mid(5).toInt() - 1];
        SCOPED_TRACE(c.timeCode.toStdString());
        clickRow("Tab8LBRecords", row);
        EXPECT_EQ(key("TabScheduler"), identifier);
        EXPECT_EQ(control<QAbstractButton>("Tab8RBAbsoluteDate")->isChecked(), c.absolute);
        EXPECT_EQ(control<QAbstractButton>("Tab8RBRelativeDate")->isChecked(), !c.absolute);
        EXPECT_EQ(text("Tab8PMDay"), c.day);
        EXPECT_EQ(text("Tab8PMMonth"), c.month);
        EXPECT_EQ(text("Tab8PMDays"), c.days);
        // Loading alone neither marks the form nor enables Save.
        EXPECT_FALSE(unsaved("TabScheduler"));
        EXPECT_FALSE(enabled("Tab8BBUpdateRecord"));
    }
}

TEST_F(MailingEditors, theUsersDayAndMonthChoicesAreCorrectedToTheMonthsLastDay)
{
    struct Case
    {
        const char *first; // which pop-up the user chooses first
        int day;
        int month; // 0-based
        QString shown;
    };
    // A 31st in February becomes 29, whichever pop-up is chosen first. April, June, September and
    // November lower it to 30. January and December keep 31, and a 29th of February stays.
    const Case cases[] = {
        {"Tab8PMDay", 31, 1, u"29"_s},  {"Tab8PMMonth", 31, 1, u"29"_s}, {"Tab8PMMonth", 31, 3, u"30"_s},
        {"Tab8PMDay", 31, 5, u"30"_s},  {"Tab8PMDay", 31, 8, u"30"_s},   {"Tab8PMDay", 31, 10, u"30"_s},
        {"Tab8PMDay", 31, 0, u"31"_s},  {"Tab8PMDay", 31, 11, u"31"_s},  {"Tab8PMDay", 30, 1, u"29"_s},
        {"Tab8PMMonth", 29, 1, u"29"_s},
    };
    // Starts from the absolute rule 5.5, so both pop-ups hold a value before each reset.
    showScheduled(u"5.5"_s);
    auto *day = control<QComboBox>("Tab8PMDay");
    auto *month = control<QComboBox>("Tab8PMMonth");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + std::to_string(c.day) + "/" + std::to_string(c.month + 1));
        // A fresh rule: the relative one clears both pop-ups, the absolute one offers them empty.
        control<QAbstractButton>("Tab8RBRelativeDate")->click();
        control<QAbstractButton>("Tab8RBAbsoluteDate")->click();
        ASSERT_EQ(day->currentIndex(), -1);
        ASSERT_EQ(month->currentIndex(), -1);
        if (QLatin1String(c.first) == QLatin1String("Tab8PMDay")) {
            // The day pop-up's index is the day minus one, so 31 is index 30.
            day->setCurrentIndex(c.day - 1);
            EXPECT_EQ(day->currentText(), QString::number(c.day)); // no month yet: nothing to correct
            // Month indices are 0-based, so 1 is February.
            month->setCurrentIndex(c.month);
        } else {
            month->setCurrentIndex(c.month);
            day->setCurrentIndex(c.day - 1);
        }
        EXPECT_EQ(day->currentText(), c.shown);
        EXPECT_TRUE(unsaved("TabScheduler"));
    }
}

TEST_F(MailingEditors, theSchedulerListKeepsItsOrderAndTheShownMailingSelectedThroughSorts)
{
    addList(u"News"_s);
    addLanguage(u"English"_s);
    // Keys with different years, rules and subjects, so the order by rule and the order by subject
    // differ.
    addScheduled(u"2026-a"_s, u"1"_s, u"None"_s, u"c"_s);
    addScheduled(u"2024-b"_s, u"5.5"_s, u"None"_s, u"a"_s);
    addScheduled(u"2025-c"_s, u"2"_s, u"None"_s, u"b"_s);
    App::DBScheduler().execute(u"UPDATE Redidaza SET MessageBodyText = 'body'"_s);
    // With the scheduler enabled in the configuration, the statistics label reports it as enabled.
    App::ConfigDetails().set(u"ScheduledRedidazaStatus"_s, true);
    open();
    EXPECT_EQ(text("Tab8STRecordStatistics"), u"The scheduler is enabled."_s);
    auto *list = control<ListBox>("Tab8LBRecords");
    // The order as first shown, sorted by the date rules.
    const QStringList ruleOrder = column(list, 0);

    // The comparison answers only for cells of column 0 without a sort key: by the year in the key.
    struct Compare
    {
        QString first, second;
        int column;
        bool answered;
        int result;
    };
    // Years 2024 before 2025 give -1, 2026 after 2025 gives 1, and equal keys give 0. Column 2 is
    // not answered, so result stays at 0.
    const Compare compares[] = {
        {u"2024-b"_s, u"2025-c"_s, 0, true, -1}, {u"2026-a"_s, u"2025-c"_s, 0, true, 1},
        {u"2025-c"_s, u"2025-c"_s, 0, true, 0},  {u"2026-a"_s, u"2024-b"_s, 2, false, 0},
    };
    // The model row whose first tag is id, or -1 when there is none.
    const auto rowOf = [list](const QString &id) {
        for (int row = 0; row < list->records()->rowCount(); ++row)
            if (list->records()->tag(row, 0).toString() == id)
                return row;
        return -1;
    };
    for (const Compare &c : compares) {
        int result = 0;
        // The return value tells whether the list answered. result is written only when it did.
        EXPECT_EQ(list->compareRows(rowOf(c.first), rowOf(c.second), c.column, &result), c.answered);
        EXPECT_EQ(result, c.result);
    }

    // Row 2 of the shown list, whichever mailing the sort put there.
    clickRow("Tab8LBRecords", 2);
    const QString shown = key("TabScheduler");
    ASSERT_FALSE(shown.isEmpty());
    // The selected display row must map to the shown key. The stored SelectedEntryTabScheduler
    // must hold that same display row.
    const auto selectionFollows = [&] {
        const int display = list->selectedRow();
        ASSERT_GE(display, 0);
        EXPECT_EQ(list->records()->tag(list->modelRow(display), 0).toString(), shown);
        EXPECT_EQ(window->DBStatus().value(u"SelectedEntryTabScheduler"_s).toInt(), display);
    };
    // A user's sort by the subject, then back.
    list->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(column(list, 2), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    selectionFollows();
    // Sorting column 0 ascending brings back the date rules' order exactly.
    list->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(column(list, 0), ruleOrder);
    selectionFollows();

    // A save rewrites the row and sorts: the order stays the date rules', the selection the shown one's.
    QTest::keyClicks(control("Tab8TFRecordSubject"), u"z"_s);
    click("Tab8BBUpdateRecord");
    EXPECT_EQ(text("Tab8STStatus"), u"Record successfully updated."_s);
    EXPECT_EQ(column(list, 0), ruleOrder);
    selectionFollows();
}

TEST_F(MailingEditors, linkValidationSearchesBothBodiesPatternByPatternAndStopsEachLinkAtTheFirstBlank)
{
    struct Case
    {
        QString text, html;
        QStringList links; // empty: the "no links" notice instead of the checker
    };
    // Each link runs up to the next blank, so one inside an HTML attribute takes the quote and the
    // following word. Letter case is kept, and the same link found in both bodies is listed twice.
    const Case cases[] = {
        {u"see https://a.org and http://b.org end"_s, QString(), {u"http://b.org"_s, u"https://a.org"_s}},
        {u"x http://a.org y"_s, u"z http://a.org w"_s, {u"http://a.org"_s, u"http://a.org"_s}},
        {u" www.a.org www.b.org www.c.org "_s, QString(), {u"www.a.org"_s, u"www.c.org"_s}},
        {u"www.start.org and"_s, u"www.h.org x"_s, {u"www.h.org"_s}},
        {u"bare http:// here"_s, QString(), {u"http://"_s}},
        {u"HTTP://A.ORG x"_s, QString(), {u"HTTP://A.ORG"_s}},
        {QString(), u"<a href=\"http://a.org\">a link</a>"_s, {u"http://a.org\">a"_s}},
        {u"at the end http://t.org"_s, u"at the end http://h.org"_s, {u"http://t.org"_s}},
        {QString(), u"only http://h.org"_s, {}},
        {QString(), QString(), {}},
    };
    // One template, shown on the templates page before the cases run.
    addTemplate(u"Offer"_s, u"Our offer"_s);
    open();
    clickRow("Tab7LBRecords", 0);
    const zelt::platform::ScopedNetworkStatusOverride network{true};
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + u" | "_s + c.html).toStdString());
        // Setting the bodies is an edit, which enables Save when either body is filled.
        control<QPlainTextEdit>("Tab7TAMessageBodyText")->setPlainText(c.text);
        control<QPlainTextEdit>("Tab7TAMessageBodyHTML")->setPlainText(c.html);
        QStringList checked;
        bool opened = false;
        // Records the links handed to the checker in place of opening its window.
        App::SetWindowTextsOpener(u"WValidateLinks"_s, [&](const QStringList &links) {
            checked = links;
            opened = true;
        });
        {
            // The edited form is searched as it stands, after the modified-record question while Save is on.
            const bool complete = !c.text.isEmpty() || !c.html.isEmpty();
            Answers answers(complete ? QStringList{u"BBAction1"_s, u"BBAction"_s} : QStringList{u"BBAction"_s});
            auto *tasks = control<zelt::ui::MenuButton>("Tab7BBTasks");
            // Entry 2 of the templates page's tasks menu is link validation.
            tasks->setMenuValue(2);
            emit tasks->rowChosen(2);
            QStringList asked;
            if (complete)
                asked.append(u"Important information - please confirm !"_s);
            if (c.links.isEmpty())
                asked.append(u"Validation of hyperlinks"_s);
            EXPECT_EQ(answers.asked(), asked);
        }
        // Cleared in each case, because the opener holds references to this iteration's locals.
        App::SetWindowTextsOpener(u"WValidateLinks"_s, {});
        EXPECT_EQ(opened, !c.links.isEmpty());
        EXPECT_EQ(checked, c.links);
        EXPECT_TRUE(enabled("Tab7BBTasks"));
    }
}

TEST_F(MailingEditors, theDeleteKeysOfBothRecordListsObeyTheirDeleteButtons)
{
    struct Page
    {
        const char *list, *remove, *tab;
    };
    addTemplate(u"Offer"_s, u"Our offer"_s);
    addTemplate(u"Second"_s, u"Second"_s);
    addList(u"News"_s);
    addLanguage(u"English"_s);
    addScheduled(u"2025-01"_s, u"10.3"_s);
    addScheduled(u"2025-02"_s, u"1"_s);
    open();
    for (const Page &p : {Page{"Tab7LBRecords", "Tab7BBDeleteRecord", "TabTemplates"},
                          Page{"Tab8LBRecords", "Tab8BBDeleteRecord", "TabScheduler"}}) {
        SCOPED_TRACE(p.list);
        auto *list = control<ListBox>(p.list);
        // Focus on the list, so the key presses go to it.
        list->setFocus();
        // With no row selected, the delete button is off.
        ASSERT_FALSE(enabled(p.remove));
        {
            Answers answers({u"BBAction1"_s});
            // The Delete key with nothing selected asks nothing and deletes nothing. The short
            // wait lets queued events run first.
            QTest::keyClick(list, Qt::Key_Delete);
            QTest::qWait(50);
            EXPECT_TRUE(answers.asked().isEmpty());
        }
        EXPECT_EQ(list->model()->rowCount(), 2);

        clickRow(p.list, 0);
        // Selecting a row enables the delete button, and with it the key.
        ASSERT_TRUE(enabled(p.remove));
        const QString shown = key(p.tab);
        {
            // Only the deletion's own question: the form holds no edits.
            Answers answers({u"BBAction1"_s});
            // Backspace deletes as Delete does.
            QTest::keyClick(list, Qt::Key_Backspace);
            EXPECT_EQ(answers.asked().size(), 1) << answers.asked().join(u" / "_s).toStdString();
        }
        EXPECT_EQ(list->model()->rowCount(), 1);
        // After the deletion, the form no longer shows the deleted record.
        EXPECT_NE(key(p.tab), shown);
    }
}

} // namespace
