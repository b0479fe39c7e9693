// The archive, templates and scheduler pages driven through their controls: showing a record from the
// list, the status signs through edit sequences, Reload, the tasks menus and their questions, the
// export of attachments and the list of recipients, on the real main window over real files.

#include "record_form_fixture.h"

#include "ui/common/controls.h"
#include "ui/main/pages/page_tasks.h"
#include "ui/main/record_load.h"
#include "ui/tools/wmailing_recipients.h"

#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QPalette>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using zelt::ui::ListBox;
using zelt::ui::MenuButton;

namespace {

using namespace zelt::test;

// The glyphs of a PDF stream body, inflated when it is compressed.
QByteArray streamData(const QString &object)
{
    // Greedy and dot-matching, the pattern takes everything from the line break after "stream" up
    // to the last "endstream" in the text, which here is one object's text and so one stream.
    static const QRegularExpression pattern(u"stream\\r?\\n(.*)endstream"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(object);
    // The file was read as Latin-1, one character per byte, so toLatin1 gives back the stream's
    // exact bytes, compressed binary data included.
    const QByteArray raw = match.captured(1).toLatin1();
    // A stream without the Flate filter is plain text and is returned as read.
    if (!object.contains(u"/FlateDecode"_s))
        return raw;
    // qUncompress expects a four-byte big-endian length ahead of the zlib data, which a PDF stream
    // does not carry; the bytes 00 00 00 01 supply it.
    QByteArray sized(4, '\0');
    sized[3] = 1; // a size hint for qUncompress; it grows the buffer as needed
    return qUncompress(sized + raw);
}

// The text lines of each page of a PDF this program printed: a line per text object, its glyphs read
// back through the font's Unicode map, blanks left out (a page shows them as gaps, not glyphs).
QList<QStringList> printedLines(const QString &path)
{
    // An unreadable file gives no pages, so the printing test fails on its page count.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps every byte to one character, so the regular expressions can walk binary stream
    // data and streamData can restore it byte for byte.
    const QString pdf = QString::fromLatin1(file.readAll());
    // Objects keyed by their number as text; the pattern only matches generation 0 and, being
    // lazy, ends each object at its first endobj. A number seen twice keeps the later object.
    QHash<QString, QString> objects;
    static const QRegularExpression objectPattern(u"(\\d+) 0 obj\\s*(.*?)endobj"_s,
                                                  QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch &match : objectPattern.globalMatch(pdf))
        objects.insert(match.captured(1), match.captured(2));

    // Glyph code to character, pooled over every font's ToUnicode map; if two fonts map one code
    // differently, whichever map is read last in hash order wins.
    QHash<uint, QChar> glyphs;
    static const QRegularExpression toUnicode(u"/ToUnicode (\\d+) 0 R"_s);
    static const QRegularExpression range(u"<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"_s);
    static const QRegularExpression hex(u"<([0-9A-Fa-f]+)>"_s);
    // An object naming a /ToUnicode stream is a font; its map is the referenced object's stream,
    // inflated when compressed.
    for (const QString &object : std::as_const(objects)) {
        const QRegularExpressionMatch font = toUnicode.match(object);
        if (!font.hasMatch())
            continue;
        const QString map = QString::fromLatin1(streamData(objects.value(font.captured(1))));
        // Ranges are searched from beginbfrange on, so hex pairs written before it are not taken
        // for ranges; with no such keyword the whole map is searched.
        const qsizetype ranges = map.indexOf(u"beginbfrange"_s);
        for (const QRegularExpressionMatch &entry : range.globalMatch(map, ranges < 0 ? 0 : ranges)) {
            // Each entry reads <first> <last> followed by one target <hex> or an array of targets.
            uint code = entry.captured(1).toUInt(nullptr, 16);
            const uint last = entry.captured(2).toUInt(nullptr, 16);
            QStringList targets;
            for (const QRegularExpressionMatch &target : hex.globalMatch(entry.captured(3)))
                targets.append(target.captured(1));
            // One target maps the codes to consecutive characters from it: <0003> <0005> <0041>
            // gives 3 as A, 4 as B, 5 as C. An array gives its i-th element to the i-th code; an
            // element that is missing reads as 0.
            for (qsizetype i = 0; code <= last; ++code, ++i) {
                const uint unicode = targets.size() == 1 ? targets.first().toUInt(nullptr, 16) + uint(i)
                                                         : targets.value(i).toUInt(nullptr, 16);
                // Each code becomes a single UTF-16 unit.
                glyphs.insert(code, QChar(char16_t(unicode)));
            }
        }
    }

    QList<QStringList> pages;
    // The page tree's /Kids array lists the page objects in page order; only a /Kids that directly
    // follows /Type /Pages is found.
    static const QRegularExpression kids(u"/Type /Pages\\s*/Kids\\s*\\[([^\\]]*)\\]"_s);
    static const QRegularExpression reference(u"(\\d+) 0 R"_s);
    static const QRegularExpression contents(u"/Contents (\\d+) 0 R"_s);
    static const QRegularExpression textObject(u"\\bBT\\b(.*?)\\bET\\b"_s,
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression shown(u"<([0-9A-Fa-f]+)>\\s*Tj"_s);
    for (const QString &object : std::as_const(objects)) {
        const QRegularExpressionMatch tree = kids.match(object);
        if (!tree.hasMatch())
            continue;
        for (const QRegularExpressionMatch &page : reference.globalMatch(tree.captured(1))) {
            // Page object, then its /Contents reference, then that content object's text; any
            // missing link yields an empty string and so a page without lines.
            const QString body = objects.value(contents.match(objects.value(page.captured(1))).captured(1));
            QStringList lines;
            // Each BT ... ET text object of the inflated content is one line; the word boundaries
            // keep BT and ET from matching inside longer tokens.
            for (const QRegularExpressionMatch &text : textObject.globalMatch(QString::fromLatin1(streamData(body)))) {
                QString line;
                // Only hex strings shown with Tj are read, four hex digits per glyph: <00030004>
                // is code 3 then code 4, and a trailing partial group is dropped.
                for (const QRegularExpressionMatch &glyph : shown.globalMatch(text.captured(1))) {
                    const QString codes = glyph.captured(1);
                    for (qsizetype at = 0; at + 4 <= codes.size(); at += 4)
                        line.append(glyphs.value(codes.mid(at, 4).toUInt(nullptr, 16), u'?'));
                }
                // All whitespace goes; the caller strips the expected lines the same way before
                // comparing.
                line.remove(QRegularExpression(u"\\s"_s));
                lines.append(line);
            }
            pages.append(lines);
        }
    }
    return pages;
}

// Fixture on the real main window that drives a page as a user does: clicking a list row, choosing
// a tasks-menu entry and reading a sign's colour.
class RecordPageTasks : public RecordFormWindow
{
protected:
    // The page_tasks choosers outlive the test, and tests point them at lambdas capturing a local
    // temporary folder or file name; they are reset before the base teardown so a later test never
    // calls into a dead capture.
    void TearDown() override
    {
        zelt::ui::page_tasks::exportFolderChooser() = {};
        zelt::ui::page_tasks::printerChooser() = defaultPrinterChooser;
        RecordFormWindow::TearDown();
    }
    // Taken when the fixture is constructed, before any test body replaces the hook, so TearDown
    // can put the program's own chooser back.
    const std::function<bool(QPrinter &)> defaultPrinterChooser = zelt::ui::page_tasks::printerChooser();
    // One Archive row: MailsTotal 4 and MailsSent 1 give "25 % sent"; the recipient columns are
    // lists whose entries each end in |; attachments default to the text None, which the tests
    // show leaves no files.
    static void addArchive(const QString &identifier, const QString &status, const QString &success,
                           const QString &pending, const QString &failed, const QVariant &attachments = u"None"_s)
    {
        insert(App::DBMailArchive(), "Archive",
               {{u"Identifier"_s, identifier}, {u"Subject"_s, u"Subject "_s + identifier},
                {u"MessageBodyText"_s, u"text "_s + identifier}, {u"MessageBodyHTML"_s, u"<p>"_s + identifier},
                {u"Attachments"_s, attachments}, {u"MailsTotal"_s, u"4"_s}, {u"MailsSent"_s, u"1"_s},
                {u"RedidazAtatus"_s, status}, {u"MailingOrigin"_s, u"USER"_s},
                {u"RecipientsSuccess"_s, success}, {u"RecipientsPending"_s, pending},
                {u"RecipientsFailed"_s, failed}, {u"AdditionDate"_s, u"2010-05-03 09:00:00"_s}});
    }
    // Clicks the centre of the row's column-1 cell on the viewport, so the list's own mouse
    // handling selects and loads the row.
    void clickRow(const char *listName, int row) const
    {
        auto *list = control<ListBox>(listName);
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Sets the menu's value and emits rowChosen itself, running the task without showing a menu;
    // row is the entry's index in the menu's order.
    void choose(const char *button, int row) const
    {
        auto *tasks = control<MenuButton>(button);
        tasks->setMenuValue(row);
        emit tasks->rowChosen(row);
    }
    // The page colours a status sign through the label's WindowText palette entry, so the colour
    // is read from there.
    QColor statusColour(const char *label) const
    {
        return control<QLabel>(label)->palette().color(QPalette::WindowText);
    }
};

TEST_F(RecordPageTasks, clickAndArrowKeysShowTheArchivedMailingsOneAfterTheOther)
{
    // m1 stores a volume holding one.txt; m2 stores none, so showing m2 must empty the folder m1
    // filled.
    addArchive(u"m1"_s, u"OK"_s, u"a@x.org|"_s, QString(), QString(), volumeOf({u"one.txt"_s}));
    addArchive(u"m2"_s, u"PAUSED"_s, QString(), u"b@x.org|"_s, QString());
    open();
    auto *list = control<ListBox>("Tab5LBRecords");
    // No record is shown yet, so the tasks button is off.
    EXPECT_FALSE(enabled("Tab5BBTasks"));

    clickRow("Tab5LBRecords", 0);
    EXPECT_EQ(text("Tab5TAMessageBodyText"), u"text m1"_s);
    EXPECT_EQ(text("Tab5TAMessageBodyHTML"), u"<p>m1"_s);
    // 1 of 4 sent is 25 %.
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status: Completed | 4 recipients (25 % sent)"_s);
    EXPECT_EQ(filesIn(u"CurrentArchive/Attachments"_s), QStringList{u"one.txt"_s});
    // The shown row's index is kept in the window's status store, 0 for the first row.
    EXPECT_EQ(window->DBStatus().value(u"SelectedEntryTabArchive"_s).toInt(), 0);
    EXPECT_TRUE(enabled("Tab5BBTasks"));

    // Any key shows the selected row.
    selectRows("Tab5LBRecords", {1});
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_EQ(key("TabArchive"), u"m2"_s);
    EXPECT_EQ(text("Tab5TAMessageBodyText"), u"text m2"_s);
    EXPECT_TRUE(filesIn(u"CurrentArchive/Attachments"_s).isEmpty());
    EXPECT_EQ(window->DBStatus().value(u"SelectedEntryTabArchive"_s).toInt(), 1);
}

TEST_F(RecordPageTasks, theArchiveTasksMenuListsItsSixEntriesAndEveryEntryButResumeGivesTheButtonBack)
{
    addArchive(u"m1"_s, u"OK"_s, u"a@x.org|"_s, QString(), QString());
    open();
    auto *tasks = control<MenuButton>("Tab5BBTasks");
    QStringList entries;
    // The entry order fixes the indices choose uses below: 0 print, 1 save as template, 3
    // recipients, 4 load as new mailing, 5 resume.
    for (QAction *action : tasks->menu()->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{u"Print mailing..."_s, u"Save as template"_s, u"Export attachments..."_s,
                                    u"Show list of recipients..."_s, u"Load as new mailing for editing..."_s,
                                    u"Resume / try failed deliveries again"_s}));
    clickRow("Tab5LBRecords", 0);

    // Nothing pending or refused: the notice, nothing changed, the button back on.
    {
        // The one notice is answered with BBAction and its title recorded; Resume asks nothing
        // else.
        Answers answers({u"BBAction"_s});
        choose("Tab5BBTasks", 5);
        EXPECT_EQ(answers.asked(), QStringList{u"Resume / try failed deliveries again"_s});
    }
    EXPECT_TRUE(enabled("Tab5BBTasks"));
    EXPECT_TRUE(enabled("Tab5BBDeleteRecords"));
    // The stored status is still OK: the resume changed nothing.
    EXPECT_EQ(App::DBMailArchive().select(u"SELECT RedidazAtatus FROM Archive"_s).field(u"RedidazAtatus"_s), u"OK"_s);

    // Save as template: the new label in blue in the statistics line.
    ASSERT_TRUE(QDir().mkpath(workspacePath(u"CurrentArchive/Attachments"_s)));
    choose("Tab5BBTasks", 1);
    // No template exists yet, so the first generated label, Mailing0000, is the one reported.
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Saved as: Mailing0000"_s);
    EXPECT_EQ(statusColour("Tab5STRecordStatistics"), QColor(22, 62, 255));
    EXPECT_TRUE(enabled("Tab5BBTasks"));
}

// Every stored attachment comes along, a name beginning with "." too; what the mailing page held goes.
TEST_F(RecordPageTasks, loadingAsNewMailingCopiesEveryAttachmentOfTheArchivedMailing)
{
    // .signature begins with a dot, a name that directory listings skip unless hidden files are
    // asked for, so it shows whether such files are copied too.
    addArchive(u"m1"_s, u"OK"_s, u"a@x.org|"_s, QString(), QString(),
               volumeOf({u".signature"_s, u"agenda.txt"_s}));
    // A file left from the mailing page's earlier content, which the load must remove.
    putFile(u"NewMailing/Attachments"_s, u"old.txt"_s);
    open();
    clickRow("Tab5LBRecords", 0);
    ASSERT_EQ(filesIn(u"CurrentArchive/Attachments"_s), (QStringList{u".signature"_s, u"agenda.txt"_s}));

    // Entry 4, Load as new mailing.
    choose("Tab5BBTasks", 4);
    EXPECT_EQ(text("Tab2TFSubject"), u"Subject m1"_s);
    EXPECT_EQ(filesIn(u"NewMailing/Attachments"_s), (QStringList{u".signature"_s, u"agenda.txt"_s}));
    QFile copied(workspacePath(u"NewMailing/Attachments/.signature"_s));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // The copy holds the stored bytes, here the file's own name.
    EXPECT_EQ(copied.readAll(), QByteArray(".signature"));
    const auto *attachments = control<ListBox>("Tab2LBAttachments");
    QStringList names;
    // The attachment list's column-0 tags hold the bare file names.
    for (int row = 0; row < attachments->records()->rowCount(); ++row)
        names.append(attachments->records()->tag(row, 0).toString());
    EXPECT_EQ(names, (QStringList{u".signature"_s, u"agenda.txt"_s}));
    // Copying leaves the archive's own working folder as it was.
    EXPECT_EQ(filesIn(u"CurrentArchive/Attachments"_s), (QStringList{u".signature"_s, u"agenda.txt"_s}));
    EXPECT_TRUE(enabled("Tab5BBTasks"));
}

// The mailing's list and language are chosen by their labels, letter case aside, as every label is
// compared: a list renamed only in letter case since the mailing is still chosen.
TEST_F(RecordPageTasks, loadingAsNewMailingChoosesListAndLanguageWhateverTheirLetterCase)
{
    addList(u"NEWS"_s);
    addList(u"Sport"_s);
    addLanguage(u"Deutsch"_s);
    addLanguage(u"english"_s);
    // The stored labels News and English differ from the rows NEWS and english only in letter
    // case.
    insert(App::DBMailArchive(), "Archive",
           {{u"Identifier"_s, u"m1"_s},
            {u"Subject"_s, u"Subject m1"_s},
            {u"MessageBodyText"_s, u"text"_s},
            {u"Attachments"_s, u"None"_s},
            {u"TargetList"_s, u"News"_s},
            {u"Language"_s, u"English"_s},
            {u"RedidazAtatus"_s, u"OK"_s},
            {u"MailingOrigin"_s, u"USER"_s},
            {u"AdditionDate"_s, u"2010-05-03 09:00:00"_s}});
    open();
    clickRow("Tab5LBRecords", 0);
    choose("Tab5BBTasks", 4);
    // The NEWS row is chosen for the stored News.
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingList")->currentText(), u"NEWS"_s);
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingLanguage")->currentText(), u"english"_s);
}

// A long body goes on several pages, each ending between two lines: every line is printed once, whole,
// on one page, in the order of the body.
TEST_F(RecordPageTasks, printingBreaksThePagesBetweenLinesNeverThroughOne)
{
    QStringList body;
    for (int number = 1; number <= 150; ++number)
        body.append(u"Line %1 of the printed template"_s.arg(number, 3, 10, QLatin1Char('0')));
    addTemplate(u"Long"_s, u"Long one"_s);
    // The HTML body is emptied, leaving the text body as the only body stored.
    ASSERT_TRUE(App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyText = ?, MessageBodyHTML = ''"_s,
                                                  {body.join(u'\n')}));
    ASSERT_TRUE(App::DBMailingTemplates().commit());
    open();
    clickRow("Tab7LBRecords", 0);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(u"printed.pdf"_s);
    // In place of a dialog the chooser sends the output to a PDF file; returning true accepts the
    // print.
    zelt::ui::page_tasks::printerChooser() = [&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // Entry 0 of the templates tasks prints the shown template.
    choose("Tab7BBTasks", 0);
    EXPECT_TRUE(enabled("Tab7BBTasks"));

    const QList<QStringList> pages = printedLines(pdf);
    // 150 lines must fill more than two pages, so at least one page lies between two breaks.
    ASSERT_GT(pages.size(), 2);
    QStringList printed;
    for (const QStringList &page : pages) {
        // A page with no text object would mean a break left it blank.
        EXPECT_FALSE(page.isEmpty());
        printed += page;
    }
    QStringList expected = body;
    // printedLines removes all whitespace from each line, so the expected lines lose their spaces
    // too, as in Line001oftheprintedtemplate.
    for (QString &line : expected)
        line.remove(u' ');
    // One joined string checks order, count and wholeness at once: a line split over two pages
    // would show as two shorter lines.
    EXPECT_EQ(printed.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST_F(RecordPageTasks, theRecipientsWindowListsEveryAddressOnceWithTheWordOfItsLastColumn)
{
    // Success holds a and b, pending c and b, failed b and d; b is in all three and must get the
    // word of the failed column, the last, while each address yields one row.
    addArchive(u"m1"_s, u"PAUSED"_s, u"a@x.org|b@x.org|"_s, u"c@x.org|b@x.org|"_s, u"b@x.org|d@x.org|"_s);
    open();
    clickRow("Tab5LBRecords", 0);
    choose("Tab5BBTasks", 3);
    WMailingRecipients *shown = nullptr;
    // The recipients window opens as a top-level widget of its own and is found by its type.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *recipients = qobject_cast<WMailingRecipients *>(top))
            shown = recipients;
    ASSERT_NE(shown, nullptr);
    const auto *list = shown->findChild<ListBox *>(u"LBRecipients"_s);
    ASSERT_NE(list, nullptr);
    QStringList rows;
    for (int row = 0; row < list->records()->rowCount(); ++row)
        rows.append(list->records()->text(row, 1) + u'=' + list->records()->text(row, 0));
    // Sorted, as only the set of rows is checked, not their order.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{u"a@x.org=Okay"_s, u"b@x.org=Error"_s, u"c@x.org=Pending"_s, u"d@x.org=Error"_s}));
    EXPECT_TRUE(enabled("Tab5BBTasks"));
    // Closed here so the window does not stay open past the test.
    shown->close();
}

TEST_F(RecordPageTasks, theTemplateSignFollowsLoadsEditsAndSave)
{
    open();
    // With no templates the page shows its empty-database text.
    EXPECT_EQ(text("Tab7STStatus"), u"There are no records available."_s);
    // The window is dropped so that the templates added next are read by a fresh open.
    window.reset();
    addTemplate(u"Offer"_s, u"Our offer"_s);
    addTemplate(u"Second"_s, u"Second"_s);
    // Both templates get a text body, so a loaded record is complete.
    App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyText = 'body'"_s);
    open();
    EXPECT_EQ(text("Tab7STStatus"), u"Browse and search records or select an item from the list for editing."_s);
    EXPECT_FALSE(enabled("Tab7BBUpdateRecord"));

    clickRow("Tab7LBRecords", 0);
    EXPECT_EQ(text("Tab7TFRecordSubject"), u"Our offer"_s);
    // A freshly loaded, unchanged record shows no sign.
    EXPECT_EQ(text("Tab7STStatus"), QString());
    EXPECT_FALSE(enabled("Tab7BBUpdateRecord"));
    EXPECT_FALSE(unsaved("TabTemplates"));

    auto *subject = control<QLineEdit>("Tab7TFRecordSubject");
    subject->setFocus();
    // One typed character makes the form modified and, as it is still complete, enables update and
    // reset.
    QTest::keyClicks(subject, u"!"_s);
    EXPECT_TRUE(enabled("Tab7BBUpdateRecord"));
    EXPECT_TRUE(enabled("Tab7BBResetRecord"));
    // The modified-and-complete sign is drawn in this green.
    EXPECT_EQ(statusColour("Tab7STStatus"), QColor(0, 194, 144));

    subject->clear();
    // An empty subject is a missing mandatory field: red sign, update off.
    EXPECT_EQ(text("Tab7STStatus"), u"Mandatory field - please ensure to provide this information."_s);
    EXPECT_EQ(statusColour("Tab7STStatus"), QColor(255, 0, 0));
    EXPECT_FALSE(enabled("Tab7BBUpdateRecord"));

    // Only the HTML body filled is complete; neither body is not.
    subject->setText(u"New subject"_s);
    control<QPlainTextEdit>("Tab7TAMessageBodyText")->clear();
    EXPECT_FALSE(enabled("Tab7BBUpdateRecord"));
    control<QPlainTextEdit>("Tab7TAMessageBodyHTML")->setPlainText(u"<p>x"_s);
    EXPECT_TRUE(enabled("Tab7BBUpdateRecord"));

    // Update stores the form and clears its modified state, turning update off again.
    QTest::mouseClick(control<QAbstractButton>("Tab7BBUpdateRecord"), Qt::LeftButton);
    EXPECT_EQ(text("Tab7STStatus"), u"Record successfully updated."_s);
    EXPECT_FALSE(enabled("Tab7BBUpdateRecord"));
    EXPECT_FALSE(unsaved("TabTemplates"));
    EXPECT_EQ(App::DBMailingTemplates().select(u"SELECT Subject FROM Templates WHERE Label = 'Offer'"_s)
                  .field(u"Subject"_s),
              u"New subject"_s);
}

TEST_F(RecordPageTasks, aModifiedTemplateAsksBeforeAnotherRowOrReloadReplacesIt)
{
    addTemplate(u"Offer"_s, u"Our offer"_s);
    addTemplate(u"Second"_s, u"Second"_s);
    App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyText = 'body'"_s);
    open();
    clickRow("Tab7LBRecords", 0);
    // The edit makes the form modified, so choosing another row asks first.
    control<QLineEdit>("Tab7TFRecordSubject")->setText(u"Edited"_s);
    {
        // BBAction2 declines the load: the edit and the shown key stay.
        Answers answers({u"BBAction2"_s});
        clickRow("Tab7LBRecords", 1);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to load the selected record ?"_s});
    }
    EXPECT_EQ(text("Tab7TFRecordSubject"), u"Edited"_s);
    EXPECT_EQ(key("TabTemplates"), u"Offer"_s);
    {
        // BBAction1 confirms the reload, which brings back the stored subject.
        Answers answers({u"BBAction1"_s});
        QTest::mouseClick(control<QAbstractButton>("Tab7BBResetRecord"), Qt::LeftButton);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to reload the record ?"_s});
    }
    EXPECT_EQ(text("Tab7TFRecordSubject"), u"Our offer"_s);
    // The form matches what is stored again, so reset is off and the sign empty.
    EXPECT_FALSE(enabled("Tab7BBResetRecord"));
    EXPECT_EQ(text("Tab7STStatus"), QString());
}

TEST_F(RecordPageTasks, theSchedulerSignNeedsACompleteDateRule)
{
    addList(u"News"_s);
    addLanguage(u"English"_s);
    // s1 has the yearly rule 10.3.
    addScheduled(u"s1"_s, u"10.3"_s);
    App::DBScheduler().execute(u"UPDATE Redidaza SET MessageBodyText = 'body'"_s);
    open();
    clickRow("Tab8LBRecords", 0);
    // Loading enables the form; nothing is changed yet, so there is no sign and update is off.
    EXPECT_TRUE(enabled("Tab8TFRecordSubject"));
    EXPECT_EQ(text("Tab8STStatus"), QString());
    EXPECT_FALSE(enabled("Tab8BBUpdateRecord"));

    // Switching to a relative date with no day count chosen leaves the rule incomplete.
    control<QAbstractButton>("Tab8RBRelativeDate")->click();
    EXPECT_EQ(text("Tab8STStatus"), u"Mandatory field - please ensure to provide this information."_s);
    // A day count at index 4 completes the rule.
    control<QComboBox>("Tab8PMDays")->setCurrentIndex(4);
    EXPECT_EQ(text("Tab8STStatus"), QString());
    EXPECT_TRUE(enabled("Tab8BBUpdateRecord"));
    // Clearing the mailing list makes the form incomplete again.
    control<QComboBox>("Tab8PMMailingList")->setCurrentIndex(-1);
    EXPECT_FALSE(enabled("Tab8BBUpdateRecord"));
}

TEST_F(RecordPageTasks, theTemplateTasksAskWhileSaveIsOnAndTheExportNeverOverwrites)
{
    addTemplate(u"Offer"_s, u"Our offer"_s, volumeOf({u"a.txt"_s, u"b.txt"_s}));
    App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyText = 'body'"_s);
    open();
    QTemporaryDir target;
    // The export asks this chooser for a folder and gets the temporary one.
    zelt::ui::page_tasks::exportFolderChooser() = [&target](QWidget *) { return target.path(); };
    clickRow("Tab7LBRecords", 0);

    // The edit turns save on, so the export task must ask first.
    control<QLineEdit>("Tab7TFRecordSubject")->setText(u"Edited"_s);
    {
        // Declining the confirmation exports nothing.
        Answers answers({u"BBAction2"_s});
        choose("Tab7BBTasks", 1);
        EXPECT_EQ(answers.asked(), QStringList{u"Important information - please confirm !"_s});
    }
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_TRUE(enabled("Tab7BBTasks"));

    {
        // Confirmed, the export writes both stored files into the folder.
        Answers answers({u"BBAction1"_s});
        choose("Tab7BBTasks", 1);
    }
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files, QDir::Name), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    // The result stays after the sign's evaluation.
    EXPECT_EQ(text("Tab7STStatus"), u"Attachments have been exported successfully."_s);
    // The edit is kept: update is still on.
    EXPECT_TRUE(enabled("Tab7BBUpdateRecord"));

    // A name already there is kept and reported, never the success text.
    QFile existing(target.filePath(u"a.txt"_s));
    // a.txt now holds other bytes and b.txt is gone: one name clashes and one is free.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly | QIODevice::Truncate));
    existing.write("mine");
    existing.close();
    QFile::remove(target.filePath(u"b.txt"_s));
    {
        // The form is still modified: the load question first, then no task question.
        Answers answers({u"BBAction1"_s, u"BBAction"_s});
        clickRow("Tab7LBRecords", 0);
        choose("Tab7BBTasks", 1);
        EXPECT_EQ(answers.asked(),
                  (QStringList{u"Do you want to load the selected record ?"_s, u"Exporting attachments"_s}));
    }
    QFile kept(target.filePath(u"a.txt"_s));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    // b.txt was free, so it is written again.
    EXPECT_TRUE(QFile::exists(target.filePath(u"b.txt"_s)));
    // The clash keeps the success text off the sign.
    EXPECT_NE(text("Tab7STStatus"), u"Attachments have been exported successfully."_s);
}

TEST_F(RecordPageTasks, badStoredValuesShowAsStoredWithoutTasksOrFilesAndNeverCrash)
{
    // One stored row and what showing it must give.
    struct Case
    {
        QString identifier, status, total, sent;
        QVariant attachments;
        QString statistics;
        bool tasks; // only completed and paused mailings offer tasks
    };
    // m4 stores a null attachments value and m5 bytes that are no volume; both must leave no files
    // behind.
    const Case cases[] = {
        {u"m1"_s, u"WEIRD"_s, u"4"_s, u"1"_s, u"None"_s, u"Status:  | 4 recipients (25 % sent)"_s, false},
        {u"m2"_s, u"OK"_s, u"0"_s, u"0"_s, u"None"_s, u"Status: Completed | 0 recipients (0 % sent)"_s, true},
        {u"m3"_s, u"OK"_s, u"abc"_s, u"1"_s, u"None"_s, u"Status: Completed | abc recipients (0 % sent)"_s, true},
        {u"m4"_s, u"PAUSED"_s, u"4"_s, u"1"_s, QVariant(), u"Status: Paused | 4 recipients (25 % sent)"_s, true},
        {u"m5"_s, u"PAUSED"_s, u"4"_s, u"1"_s, QByteArray("not a volume"), u"Status: Paused | 4 recipients (25 % sent)"_s,
         true},
    };
    for (const Case &c : cases) {
        insert(App::DBMailArchive(), "Archive",
               {{u"Identifier"_s, c.identifier}, {u"Subject"_s, c.identifier}, {u"MessageBodyText"_s, c.identifier},
                {u"Attachments"_s, c.attachments}, {u"MailsTotal"_s, c.total}, {u"MailsSent"_s, c.sent},
                {u"RedidazAtatus"_s, c.status}, {u"MailingOrigin"_s, u"USER"_s},
                {u"AdditionDate"_s, u"2010-05-03 09:00:00"_s}});
    }
    // A file left in the working folder, which every load must clear.
    putFile(u"CurrentArchive/Attachments"_s, u"left.txt"_s);
    open();
    auto *list = control<ListBox>("Tab5LBRecords");
    // Rows are visited by position; the list's order need not follow insertion, so each shown row
    // is matched to its case by its key.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        clickRow("Tab5LBRecords", row);
        const QString shown = key("TabArchive");
        const auto found = std::find_if(std::begin(cases), std::end(cases),
                                        [&shown](const Case &c) { return c.identifier == shown; });
        ASSERT_NE(found, std::end(cases));
        SCOPED_TRACE(shown.toStdString());
        EXPECT_EQ(text("Tab5TAMessageBodyText"), shown);
        // Every load empties the folder, whether or not its stored value unpacked.
        EXPECT_TRUE(filesIn(u"CurrentArchive/Attachments"_s).isEmpty());
        EXPECT_EQ(enabled("Tab5BBTasks"), found->tasks);
        // An unknown status has no word; a total of 0 or no number counts as none sent.
        EXPECT_EQ(text("Tab5STRecordStatistics"), found->statistics);
    }
    // m5's failed unpack is logged; the log is printed when the text is missing.
    EXPECT_TRUE(logText().contains(u"could not be unpacked"_s)) << logText().toStdString();
}

} // namespace
