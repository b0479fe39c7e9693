/*
 * Tests of the add-template dialog, driven through its named controls. The fixture opens the
 * dialog, fills the label, subject and both bodies, and clicks save. It then reads the status
 * label and counts rows in the mailing-templates database. For attachments it writes a scratch
 * file and installs a chooser returning that file's path before clicking "+", so no file dialog
 * comes up. The tests cover when the form is ready, the command-tag menus, refused labels, the
 * stored row and the main window's lists, attachment packing, database failures, the closing
 * question and link search.
 */
#include "dialogs_fixture.h"

#include "app/app.h"
#include "mail/command_tags.h"
#include "platform/network_status.h"
#include "platform/paths.h"
#include "storage/attachments.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/wadd_template.h"
#include "ui/main/attachment_list.h"
#include "ui/main/mail_tasks.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using zelt::test::column;
using zelt::test::comboRows;
using zelt::test::settle;
using zelt::ui::ListBox;

namespace {

// Twelve HTML editing tools; the tests expect them enabled while the HTML body page is shown and
// disabled on the text page.
const char *const kHtmlTools[] = {"STLayoutHTML",        "STHTMLInsert",          "BBFormatInsertImage",
                                  "BBFormatInsertLink",  "BBFormatInsertTable",   "BBFormatInsertList",
                                  "BBFormatHTMLStructure", "BBFormatImportHTMLFile", "BBFormatColours",
                                  "BBFormatHTMLMenu",    "BBFormatFonts",         "BBPreviewHTML"};

class AddTemplate : public zelt::test::DialogsTest
{
protected:
    // The tests below check that the dialog opens, refuses, stores, fails and closes as its form
    // requires.
    void TearDown() override
    {
        // The chooser installed by attach captures a path inside this test's scratch folder, so it
        // is cleared before the next test can click "+".
        zelt::ui::setAttachmentFileChooser({});
        DialogsTest::TearDown();
    }
    WAddTemplate &dialog() { return WAddTemplate::open(); }
    QLineEdit *field(WAddTemplate &w, const char *name) { return w.control<QLineEdit>(QString::fromLatin1(name)); }
    QPlainTextEdit *area(WAddTemplate &w, const char *name)
    {
        return w.control<QPlainTextEdit>(QString::fromLatin1(name));
    }
    // Every call overwrites all four fields, the HTML body with an empty string by default, so
    // each readiness case starts from exactly its own values.
    void fill(WAddTemplate &w, const QString &label, const QString &subject, const QString &text,
              const QString &html = QString())
    {
        field(w, "TFRecordLabel")->setText(label);
        field(w, "TFRecordSubject")->setText(subject);
        area(w, "TAMessageBodyText")->setPlainText(text);
        area(w, "TAMessageBodyHTML")->setPlainText(html);
    }
    void save(WAddTemplate &w) { QTest::mouseClick(w.control<QWidget>(u"BBAddRecord"_s), Qt::LeftButton); }
    QString status(WAddTemplate &w) { return w.control<QLabel>(u"STStatus"_s)->text(); }
    // Row count of Templates; refusal and failure tests use it to prove nothing was written.
    qint64 templates() { return App::DBMailingTemplates().count(u"SELECT COUNT(*) FROM Templates"_s); }
    // The dialog's attachment staging folder in the workspace, which fills on "+" and is expected
    // to empty when the dialog closes.
    QString folder() const { return QDir(zelt::platform::workspaceFolder()).filePath(u"NewTemplate/Attachments"_s); }
    // A file of that size in a scratch folder, attached with "+".
    void attach(WAddTemplate &w, const QString &name, qint64 bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes exactly bytes copies of 'a', so the list's size column can be checked against a
        // known size.
        file.write(QByteArray(bytes, 'a'));
        file.close();
        // Whatever parent the dialog passes, the chooser answers with this file, so the "+" click
        // below adds it at once.
        zelt::ui::setAttachmentFileChooser([path](QWidget *) { return path; });
        QTest::mouseClick(w.control<QWidget>(u"BBAttachmentsAdd"_s), Qt::LeftButton);
    }
    // Scratch folder for source files, alive for the whole test.
    QTemporaryDir files;
};

TEST_F(AddTemplate, OpensEmptyAndIsReadyWithLabelSubjectAndOneBody)
{
    WAddTemplate &w = dialog();
    // An empty list of build problems means every control the dialog describes was made; the
    // joined list is printed on failure.
    EXPECT_TRUE(w.buildProblems().isEmpty()) << w.buildProblems().join(u"; "_s).toStdString();
    EXPECT_EQ(w.windowTitle(), u"Add Template"_s);
    // Page 0 of the bodies panel is the text body, so the HTML tools start disabled.
    EXPECT_EQ(w.control<zelt::ui::TabPanel>(u"TPMailBodies"_s)->value(), 0);
    // With an empty form neither save nor tasks can act, and "-" has no selected attachment to
    // remove.
    for (const char *name : {"BBAddRecord", "BBTasks", "BBAttachmentsDelete"})
        EXPECT_FALSE(w.control<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;
    for (const char *name : kHtmlTools)
        EXPECT_FALSE(w.control<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;

    // label, subject, text body, HTML body -> ready; a blank counts as content.
    const struct
    {
        const char *label, *subject, *text, *html;
        bool ready;
    } cases[] = {
        {"News1", "Hello", "Body", "", true},  {"News1", "Hello", "", "<p>", true},
        {"News1", " ", "", " ", true},         {"", "Hello", "Body", "", false},
        {"News1", "", "Body", "<p>", false},   {"News1", "Hello", "", "", false},
    };
    // Traced cases: with label "News1", subject " " and HTML " " the form is ready because
    // whitespace counts; with subject "Hello" and both bodies empty it is not. So the form needs a
    // label, a subject and at least one body.
    for (const auto &c : cases) {
        fill(w, QString::fromUtf8(c.label), QString::fromUtf8(c.subject), QString::fromUtf8(c.text),
             QString::fromUtf8(c.html));
        EXPECT_EQ(w.formReady(), c.ready) << c.label << "|" << c.subject << "|" << c.text << "|" << c.html;
        // Save and tasks follow formReady exactly, in both directions, as cases alternate.
        EXPECT_EQ(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled(), c.ready);
        EXPECT_EQ(w.control<QWidget>(u"BBTasks"_s)->isEnabled(), c.ready);
    }

    // The HTML page switches exactly the twelve tools.
    auto *bodies = w.control<zelt::ui::TabPanel>(u"TPMailBodies"_s);
    bodies->setValue(1);
    for (const char *name : kHtmlTools)
        EXPECT_TRUE(w.control<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;
    // "+" stays usable on the HTML page as well.
    EXPECT_TRUE(w.control<QWidget>(u"BBAttachmentsAdd"_s)->isEnabled());
    bodies->setValue(0);
    for (const char *name : kHtmlTools)
        EXPECT_FALSE(w.control<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;

    // Widening grows the subject and bodies and moves the bottom row; the label field stays.
    const QPoint save = w.control<QWidget>(u"BBAddRecord"_s)->pos();
    w.resize(w.width() + 100, w.height() + 40);
    // Lets the layout apply the new size before widths are read.
    QApplication::processEvents();
    EXPECT_EQ(w.control<QWidget>(u"TFRecordLabel"_s)->width(), 420);
    EXPECT_EQ(w.control<QWidget>(u"TFRecordSubject"_s)->width(), 520);
    EXPECT_EQ(w.control<QWidget>(u"TPMailBodies"_s)->size(), QSize(960, 214));
    // The bottom row moves by exactly the added width and height.
    EXPECT_EQ(w.control<QWidget>(u"BBAddRecord"_s)->pos(), save + QPoint(100, 40));
}

TEST_F(AddTemplate, CommandTagMenusOfSubjectAndBodies)
{
    WAddTemplate &w = dialog();
    const QStringList tags = GlobalGUI::GetCommandTags();
    // Subject menu: the first 21 tags with index 12 removed, leaving 20 entries.
    QStringList subjectEntries = tags.mid(0, 21);
    subjectEntries.removeAt(12); // the list's description
    EXPECT_EQ(subjectEntries.size(), 20);
    EXPECT_EQ(zelt::ui::commandTagMenuEntries(field(w, "TFRecordSubject")), subjectEntries);
    // Body menus: the first 23 tags, then an empty entry at index 23 and the if-then-else tool at
    // index 24.
    const QStringList bodyEntries = tags.mid(0, 23) + QStringList{QString(), SayProject::IfThenElseConditionsTool()};
    EXPECT_EQ(zelt::ui::commandTagMenuEntries(area(w, "TAMessageBodyText")), bodyEntries);
    EXPECT_EQ(zelt::ui::commandTagMenuEntries(area(w, "TAMessageBodyHTML")), bodyEntries);

    auto *html = w.control<zelt::ui::TextArea>(u"TAMessageBodyHTML"_s);
    // Builds a fresh context menu each time and acts on the entry at that index, as a right click
    // would.
    const auto choose = [html](int entry) {
        QMenu menu;
        html->constructContextualMenu(&menu, 0, 0);
        html->contextualMenuAction(menu.actions().at(entry));
    };
    html->setPlainText(u"Dear NAME"_s);
    QTextCursor cursor = html->textCursor();
    // Selects "NAME" (positions 5 to 9) so that entry 2 replaces it.
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    html->setTextCursor(cursor);
    choose(2);
    EXPECT_EQ(html->toPlainText(), u"Dear <.FirstName>"_s);
    // Inserting a tag marks the form as changed.
    EXPECT_TRUE(w.FlagUnsavedModifications());

    // The empty entry removes the selection; the command-block tool closed without a block leaves the
    // text and its selection, as in the pages' editors.
    html->selectAll();
    // Entry 23, the empty one, with everything selected leaves no text.
    choose(23);
    EXPECT_TRUE(html->toPlainText().isEmpty());
    html->setPlainText(u"keep drop"_s);
    cursor = html->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    html->setTextCursor(cursor);
    {
        // Closes the tool without building a block; seen() records which modal window came up.
        zelt::test::NextModal close([](QWidget *tool) { tool->findChild<QAbstractButton *>(u"BBClose"_s)->click(); });
        choose(24);
        EXPECT_EQ(close.seen(), u"WIfThenElseStatementTool"_s);
    }
    EXPECT_EQ(html->toPlainText(), u"keep drop"_s);
    EXPECT_EQ(html->textCursor().selectedText(), u"drop"_s);
    // Its block goes in place of the selection, into the body whose menu was used.
    {
        // Sets both combo boxes to index 2, types a value and a then-part, and inserts the block.
        zelt::test::NextModal insert([](QWidget *tool) {
            tool->findChild<QComboBox *>(u"PMCommandTag"_s)->setCurrentIndex(2);
            tool->findChild<QComboBox *>(u"PMOperator"_s)->setCurrentIndex(2);
            QTest::keyClicks(tool->findChild<QLineEdit *>(u"TFConditionValue"_s), u"Anna"_s);
            QTest::keyClicks(tool->findChild<QPlainTextEdit *>(u"TAConditionThen"_s), u"Hi"_s);
            tool->findChild<QAbstractButton *>(u"BBInsertCommandBlock"_s)->click();
        });
        // The selection "drop" from before is still in place, so the block replaces it.
        choose(24);
    }
    EXPECT_EQ(html->toPlainText(), u"keep <IF <.FirstName> EQUAL \"Anna\" THEN>\nHi\n</IF>"_s);
    // Only the body whose menu was used changes.
    EXPECT_TRUE(area(w, "TAMessageBodyText")->toPlainText().isEmpty());
}

TEST_F(AddTemplate, RefusesMalformedAndTakenLabelsBeforeWriting)
{
    // One stored template, so the last case meets a label already taken.
    addTemplate(u"Existing"_s, u"Old"_s);
    WAddTemplate &w = dialog();
    // A space, a hyphen, non-ASCII letters and an apostrophe are each refused as a malformed
    // label; "Existing" is refused as taken.
    const std::pair<QString, QString> cases[] = {
        {u"Info 2"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"Newsletter-1"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"Gr\u00fc\u00dfe"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"It's"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"Existing"_s, WAddTemplate::SayStatusExistingRecord()},
    };
    for (const auto &[label, refusal] : cases) {
        // Subject and body are valid, so only the label can cause the refusal.
        fill(w, label, u"Subject"_s, u"Body"_s);
        save(w);
        EXPECT_EQ(status(w), refusal) << label.toStdString();
        // The refusal leaves save enabled and the row count at one.
        EXPECT_TRUE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
        EXPECT_EQ(templates(), 1);
    }
    // One typed character clears the refusal.
    QTest::keyClick(field(w, "TFRecordSubject"), Qt::Key_A);
    EXPECT_TRUE(status(w).isEmpty());
    // The dialog stays open after refusals.
    EXPECT_EQ(WAddTemplate::current(), &w);
}

TEST_F(AddTemplate, StoresTheTemplateAndListsItWhereItIsOffered)
{
    // Nine rows first, so the new template becomes the tenth and the last row shows the two-digit
    // number 10.
    for (const char *label : {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"})
        addTemplate(QString::fromLatin1(label), u"Subject"_s);
    // The main window must be open for its record page and template combo boxes to exist.
    openMain();
    WAddTemplate &w = dialog();
    fill(w, u"Newsletter10"_s, u"Hello <.FirstName>"_s, u"Text"_s, u"<p>HTML</p>"_s);
    save(w);
    // Runs the deferred deletion, after which no dialog is current.
    settle();
    EXPECT_EQ(WAddTemplate::current(), nullptr);
    zelt::sql::RecordSet row =
        App::DBMailingTemplates().select(u"SELECT * FROM Templates WHERE Label = ?"_s, {u"Newsletter10"_s});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.field(u"Subject"_s), u"Hello <.FirstName>"_s);
    EXPECT_EQ(row.field(u"MessageBodyText"_s), u"Text"_s);
    EXPECT_EQ(row.field(u"MessageBodyHTML"_s), u"<p>HTML</p>"_s);
    // Without attachments the column holds "None".
    EXPECT_EQ(row.field(u"Attachments"_s), u"None"_s);
    EXPECT_FALSE(row.field(u"AdditionDate"_s).isEmpty());
    // A new row's addition and update dates are the same.
    EXPECT_EQ(row.field(u"AdditionDate"_s), row.field(u"UpdateDate"_s));

    // The tenth row comes last (numbers compare as numbers), with an empty attachments column.
    auto *page = mainControl<ListBox>("Tab7LBRecords");
    EXPECT_EQ(column(page, 0).last(), u"10"_s);
    EXPECT_EQ(column(page, 1).last(), u"Newsletter10"_s);
    // The list shows an empty attachments cell for "None"; the next test sees "X" once files are
    // stored.
    EXPECT_EQ(column(page, 3).last(), QString());
    EXPECT_EQ(mainControl<QLabel>("Tab7STDBContents")->text(), u"10 records in database."_s);
    auto *mailing = mainControl<QComboBox>("Tab2PMMailingTemplate");
    EXPECT_TRUE(comboRows(mailing).contains(u"Newsletter10"_s));
    // The new template is listed but not selected.
    EXPECT_EQ(mailing->currentIndex(), -1);
    EXPECT_TRUE(comboRows(mainControl<QComboBox>("Tab8PMMailingTemplate")).contains(u"Newsletter10"_s));
}

TEST_F(AddTemplate, StoresEveryAttachedFileAndEmptiesTheFolderOnClose)
{
    openMain();
    WAddTemplate &w = dialog();
    fill(w, u"WithFiles"_s, u"S"_s, u"B"_s);
    // 1572864 bytes is 1.5 × 1048576, shown as "1.50 MB"; 500 bytes is under 0.005 MB and shows as
    // "0.00 MB".
    attach(w, u"report.pdf"_s, 1572864);
    attach(w, u"_notes.txt"_s, 500);
    auto *list = w.control<ListBox>(u"LBAttachments"_s);
    EXPECT_EQ(column(list, 0), (QStringList{u"1.50 MB | report.pdf"_s, u"0.00 MB | _notes.txt"_s}));
    // Each "+" copies its file into the staging folder.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);
    // Choosing a row enables "-" and counts as an edit.
    list->setSelectedRow(1);
    // A selected row enables "-".
    EXPECT_TRUE(w.control<QWidget>(u"BBAttachmentsDelete"_s)->isEnabled());
    save(w);
    settle();
    EXPECT_EQ(WAddTemplate::current(), nullptr);
    // Hidden files are included, so the folder is left fully empty after saving.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    zelt::sql::RecordSet row =
        App::DBMailingTemplates().select(u"SELECT Attachments FROM Templates WHERE Label = 'WithFiles'"_s);
    ASSERT_EQ(row.rowCount(), 1);
    QTemporaryDir unpacked;
    zelt::platform::UnpackReport report;
    // Unpacks the stored Attachments value to prove both files went into the row, with their full
    // sizes.
    ASSERT_TRUE(zelt::storage::unpackAttachments(row.value(u"Attachments"_s), unpacked.path(), report));
    // Sorted by name, "_notes.txt" comes before "report.pdf".
    EXPECT_EQ(QDir(unpacked.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"_notes.txt"_s, u"report.pdf"_s}));
    EXPECT_EQ(QFileInfo(unpacked.filePath(u"report.pdf"_s)).size(), 1572864);
    EXPECT_EQ(column(mainControl<ListBox>("Tab7LBRecords"), 3).last(), u"X"_s);
    // With one row the count line uses the singular "record".
    EXPECT_EQ(mainControl<QLabel>("Tab7STDBContents")->text(), u"1 record in database."_s);
}

TEST_F(AddTemplate, DatabaseFailuresAreLoggedAndChangeNothing)
{
    openMain();
    // The trigger aborts every insert into Templates, so the save fails inside the database
    // engine.
    ASSERT_TRUE(App::DBMailingTemplates().execute(
        u"CREATE TRIGGER RefuseTemplates BEFORE INSERT ON Templates BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    // Committed so the trigger is in effect before the dialog writes.
    ASSERT_TRUE(App::DBMailingTemplates().commit());
    WAddTemplate &w = dialog();
    fill(w, u"Alpha"_s, u"S"_s, u"B"_s);
    attach(w, u"kept.txt"_s, 10);
    save(w);
    EXPECT_EQ(status(w), SayProject::StatusRecordAdditionFailed());
    EXPECT_TRUE(zelt::test::logText().contains(u"WAddTemplate.BBAddRecord.Action: DB engine error... "_s));
    EXPECT_EQ(templates(), 0);
    // A failed save keeps the dialog open, its save button enabled and its attachment staged.
    EXPECT_EQ(WAddTemplate::current(), &w);
    EXPECT_TRUE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{u"kept.txt"_s});
    EXPECT_EQ(mainControl<ListBox>("Tab7LBRecords")->model()->rowCount(), 0);
    // The failed insert leaves no transaction open.
    EXPECT_FALSE(App::DBMailingTemplates().inTransaction());

    // A file a volume cannot carry stops the addition before the insert.
    ASSERT_TRUE(App::DBMailingTemplates().execute(u"DROP TRIGGER RefuseTemplates"_s));
    ASSERT_TRUE(App::DBMailingTemplates().commit());
    // A backslash file name placed straight into the staging folder, not through "+", so packing
    // fails before any insert.
    QFile bad(QDir(folder()).filePath(u"bad\\name.txt"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.close();
    save(w);
    EXPECT_EQ(status(w), SayProject::StatusRecordAdditionFailed());
    EXPECT_TRUE(zelt::test::logText().contains(u"WAddTemplate.BBAddRecord.Action: The attachments could not be packed"_s));
    EXPECT_EQ(templates(), 0);
}

TEST_F(AddTemplate, ClosingAsksAboutInputAndEmptiesOnlyItsOwnFolder)
{
    WAddTemplate &w = dialog();
    // Adding a file alone is no input.
    attach(w, u"a.txt"_s, 3);
    QTest::mouseClick(w.control<QWidget>(u"BBCancel"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(WAddTemplate::current(), nullptr);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());

    // A file in the scheduled-mailing staging folder, to show that closing this dialog leaves
    // other folders alone.
    const QString other = QDir(zelt::platform::workspaceFolder()).filePath(u"NewScheduledMailing/Attachments/b.txt"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).path()));
    QFile otherFile(other);
    ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
    otherFile.close();
    WAddTemplate &again = dialog();
    attach(again, u".hidden"_s, 3);
    // A label typed and then cleared makes the close ask, even though the field ends empty.
    field(again, "TFRecordLabel")->setText(u"x"_s);
    field(again, "TFRecordLabel")->clear();
    {
        // BBAction2 keeps the dialog open, as the check after settle shows.
        auto answer = zelt::test::clickInNextModal(u"BBAction2"_s);
        again.close();
        EXPECT_EQ(answer->seen(), u"WGenericTwoButtonDialogue"_s);
    }
    settle();
    ASSERT_EQ(WAddTemplate::current(), &again);
    // Refusing the close keeps the staged hidden file.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u".hidden"_s});
    {
        // BBAction1 lets the close go ahead and empties the folder.
        auto answer = zelt::test::clickInNextModal(u"BBAction1"_s);
        again.close();
    }
    settle();
    EXPECT_EQ(WAddTemplate::current(), nullptr);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(AddTemplate, TasksSearchBothBodiesForLinks)
{
    QStringList handedOver;
    // Catches the links handed to the link-validation window instead of opening it.
    App::SetWindowTextsOpener(u"WValidateLinks"_s, [&](const QStringList &links) { handedOver = links; });
    // The network reports online for the whole test.
    const zelt::platform::ScopedNetworkStatusOverride online(true);
    WAddTemplate &w = dialog();
    // The subject's link is not in the result; only the two bodies are searched.
    fill(w, u"L"_s, u"http://subject.example/ "_s, u"see http://text.example/x"_s,
         u"<a href=\"https://html.example/\">y</a> www.html.example"_s);
    auto *tasks = w.control<zelt::ui::MenuButton>(u"BBTasks"_s);
    tasks->setMenuValue(0);
    emit tasks->rowChosen(0);
    // Running the task leaves the tasks button enabled.
    EXPECT_TRUE(tasks->isEnabled());
    // The text body's last link ends at the line end joining the bodies; the HTML body's last is missed.
    EXPECT_EQ(handedOver, (QStringList{u"http://text.example/x"_s, u"https://html.example/\">y</a>"_s}));
}

} // namespace
