/*
 * Tests for the add-scheduled-mailing dialog. Its combos offer the stored lists, languages and
 * templates; the form is ready only with list, language, subject, a body and a complete date rule.
 * An absolute day is clipped to the chosen month's length. Saving writes a row to the scheduler
 * database with its time code and refreshes the mailings page on the main window's tab 8. Choosing
 * a template fills the texts and attachment files, asking first when the form already has content.
 * Attached files are packed into a volume, and the save-as-template task adds templates under new
 * labels. `SetUp` provides two lists, two languages and the working attachments folder used by
 * every test.
 */
#include "dialogs_fixture.h"

#include "platform/attachment_volume.h"
#include "platform/paths.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/wadd_scheduled_mailing.h"
#include "ui/main/attachment_list.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using zelt::test::column;
using zelt::test::comboRows;
using zelt::test::settle;
using zelt::ui::ListBox;

namespace {

// A volume holding the files named, each with its name as contents.
QByteArray volumeOf(const QStringList &names)
{
    // Each file holds its own name as contents; a file that fails to open is skipped. The
    // temporary folder is removed when the function returns, after its contents have been packed
    // into the returned bytes.
    QTemporaryDir folder;
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(name.toUtf8());
    }
    QByteArray volume;
    zelt::platform::packFolder(folder.path(), volume);
    return volume;
}

class AddScheduledMailing : public zelt::test::DialogsTest
{
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // Lists and languages are listed sorted, so News and English sit at index 0 and Tech and
        // German at index 1.
        addList(u"News"_s);
        addList(u"Tech"_s);
        addLanguage(u"English"_s);
        addLanguage(u"German"_s);
        // The dialog keeps its attachment files in this workspace folder, which the tests inspect
        // after template loads and saves.
        QDir().mkpath(folder());
    }
    WAddScheduledMailing &dialog() { return WAddScheduledMailing::open(); }
    // Defaults to QComboBox because most controls looked up here are choosers.
    template <typename T = QComboBox> T *get(WAddScheduledMailing &w, const char *name)
    {
        return w.control<T>(QString::fromLatin1(name));
    }
    // List, language, subject and body chosen; the date rule is left to the test.
    void fillMailing(WAddScheduledMailing &w)
    {
        get(w, "PMMailingList")->setCurrentIndex(1);
        get(w, "PMMailingLanguage")->setCurrentIndex(0);
        get<QLineEdit>(w, "TFRecordSubject")->setText(u"Monthly"_s);
        get<QPlainTextEdit>(w, "TAMessageBodyText")->setPlainText(u"Body"_s);
    }
    // Takes a 1-based day and month; for example, 15 March selects indexes 14 and 2.
    void absolute(WAddScheduledMailing &w, int day, int month)
    {
        get<QRadioButton>(w, "RBAbsoluteDate")->click();
        get(w, "PMDay")->setCurrentIndex(day - 1);
        get(w, "PMMonth")->setCurrentIndex(month - 1);
    }
    void relative(WAddScheduledMailing &w, int days)
    {
        get<QRadioButton>(w, "RBRelativeDate")->click();
        get(w, "PMDays")->setCurrentIndex(days - 1);
    }
    void save(WAddScheduledMailing &w) { QTest::mouseClick(w.control<QWidget>(u"BBAddRecord"_s), Qt::LeftButton); }
    QString folder() const
    {
        return QDir(zelt::platform::workspaceFolder()).filePath(u"NewScheduledMailing/Attachments"_s);
    }
};

TEST_F(AddScheduledMailing, OffersTheStoredLabelsAndTheDateRules)
{
    addTemplate(u"Welcome"_s, u"Hi"_s);
    WAddScheduledMailing &w = dialog();
    EXPECT_TRUE(w.buildProblems().isEmpty()) << w.buildProblems().join(u"; "_s).toStdString();
    EXPECT_EQ(w.windowTitle(), u"Add Scheduled Mailing"_s);
    EXPECT_EQ(comboRows(get(w, "PMMailingList")), (QStringList{u"News"_s, u"Tech"_s}));
    EXPECT_EQ(comboRows(get(w, "PMMailingLanguage")), (QStringList{u"English"_s, u"German"_s}));
    EXPECT_EQ(comboRows(get(w, "PMMailingTemplate")), QStringList{u"Welcome"_s});
    // Absolute rules choose from 31 days and 12 months, and relative rules from 1 to 365 days
    // after subscription.
    EXPECT_EQ(get(w, "PMDay")->count(), 31);
    EXPECT_EQ(get(w, "PMDays")->count(), 365);
    EXPECT_EQ(get(w, "PMDays")->itemText(364), u"365"_s);
    EXPECT_EQ(get(w, "PMMonth")->itemText(11), u"December"_s);
    for (const char *name : {"PMMailingList", "PMMailingLanguage", "PMMailingTemplate", "PMDay", "PMMonth", "PMDays"})
        EXPECT_EQ(get(w, name)->currentIndex(), -1) << name;
    // The date choosers and their labels stay disabled until a rule's radio button is picked.
    for (const char *name : {"PMDay", "PMMonth", "PMDays", "STAbsoluteDate", "STRelativeDate", "BBAddRecord", "BBTasks"})
        EXPECT_FALSE(w.control<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_FALSE(w.FlagUnsavedModifications());

    // Ready only with list, language, subject, a body and a complete date rule.
    fillMailing(w);
    // Everything but the date rule is filled, which is not enough.
    EXPECT_FALSE(w.formReady());
    get<QRadioButton>(w, "RBAbsoluteDate")->click();
    EXPECT_TRUE(get(w, "PMDay")->isEnabled());
    get(w, "PMDay")->setCurrentIndex(4);
    // A day without a month still leaves the rule incomplete.
    EXPECT_FALSE(w.formReady());
    get(w, "PMMonth")->setCurrentIndex(2);
    EXPECT_TRUE(w.formReady());
    EXPECT_TRUE(w.control<QWidget>(u"BBTasks"_s)->isEnabled());
    // Switching rules clears the rule left and leaves the form incomplete.
    get<QRadioButton>(w, "RBRelativeDate")->click();
    EXPECT_EQ(get(w, "PMDay")->currentIndex(), -1);
    EXPECT_EQ(get(w, "PMMonth")->currentIndex(), -1);
    EXPECT_FALSE(get(w, "PMDay")->isEnabled());
    EXPECT_FALSE(w.formReady());
    get(w, "PMDays")->setCurrentIndex(9);
    EXPECT_TRUE(w.formReady());
    get<QRadioButton>(w, "RBAbsoluteDate")->click();
    EXPECT_EQ(get(w, "PMDays")->currentIndex(), -1);
    EXPECT_FALSE(w.formReady());
    // An HTML body holding a single blank is enough to count as a body once the text body is
    // empty.
    get<QPlainTextEdit>(w, "TAMessageBodyText")->clear();
    get<QPlainTextEdit>(w, "TAMessageBodyHTML")->setPlainText(u" "_s);
    absolute(w, 1, 1);
    EXPECT_TRUE(w.formReady());
}

TEST_F(AddScheduledMailing, KeepsTheChosenDayWithinTheMonth)
{
    WAddScheduledMailing &w = dialog();
    get<QRadioButton>(w, "RBAbsoluteDate")->click();
    // day chosen, then month -> day shown; and month first, then day.
    const struct
    {
        int day, month;
        const char *shown;
    } cases[] = {{31, 2, "29"}, {31, 4, "30"}, {31, 11, "30"}, {31, 12, "31"}, {30, 2, "29"}, {29, 2, "29"}, {31, 7, "31"}};
    for (const auto &c : cases) {
        get(w, "PMMonth")->setCurrentIndex(-1);
        get(w, "PMDay")->setCurrentIndex(c.day - 1);
        get(w, "PMMonth")->setCurrentIndex(c.month - 1);
        EXPECT_EQ(get(w, "PMDay")->currentText(), QLatin1String(c.shown)) << c.day << "." << c.month;
        get(w, "PMDay")->setCurrentIndex(-1);
        get(w, "PMDay")->setCurrentIndex(c.day - 1);
        EXPECT_EQ(get(w, "PMDay")->currentText(), QLatin1String(c.shown)) << c.month << " then " << c.day;
    }
    // Without a month nothing is clipped.
    get(w, "PMMonth")->setCurrentIndex(-1);
    get(w, "PMDay")->setCurrentIndex(30);
    EXPECT_EQ(get(w, "PMDay")->currentText(), u"31"_s);
    EXPECT_TRUE(w.FlagUnsavedModifications());
}

TEST_F(AddScheduledMailing, StoresTheDateRuleAndListsTheMailingAsTheRefillWould)
{
    openMain();
    const struct
    {
        int day, month, days;
        const char *timeCode, *shown;
    } cases[] = {
        {15, 3, 0, "15.3", "15. March"},
        {31, 12, 0, "31.12", "31. December"},
        {0, 0, 1, "1", "1 day after subscription"},
        {0, 0, 365, "365", "365 days after subscription"},
    };
    int stored = 0;
    for (const auto &c : cases) {
        // The dialog closes on every save, so each case opens a new one.
        WAddScheduledMailing &w = dialog();
        fillMailing(w);
        if (c.days)
            relative(w, c.days);
        else
            absolute(w, c.day, c.month);
        save(w);
        settle();
        ++stored;
        EXPECT_EQ(WAddScheduledMailing::current(), nullptr) << c.timeCode;
        zelt::sql::RecordSet row = App::DBScheduler().select(
            u"SELECT * FROM Redidaza WHERE TimeCode = ?"_s, {QString::fromLatin1(c.timeCode)});
        ASSERT_EQ(row.rowCount(), 1) << c.timeCode;
        EXPECT_EQ(row.field(u"TargetList"_s), u"Tech"_s);
        EXPECT_EQ(row.field(u"Language"_s), u"English"_s);
        EXPECT_EQ(row.field(u"Subject"_s), u"Monthly"_s);
        // With no attachments, the stored column holds the text "None" rather than a volume.
        EXPECT_EQ(row.field(u"Attachments"_s), u"None"_s);
        EXPECT_EQ(row.field(u"AdditionDate"_s), row.field(u"UpdateDate"_s));
        auto *page = mainControl<ListBox>("Tab8LBRecords");
        EXPECT_TRUE(column(page, 0).contains(QString::fromLatin1(c.shown))) << c.shown;
        EXPECT_TRUE(column(page, 1).contains(u"Tech -> English"_s));
        // The count line switches between "record" and "records" at one stored row.
        EXPECT_EQ(mainControl<QLabel>("Tab8STDBContents")->text(),
                  stored == 1 ? u"1 record in database."_s : QString::number(stored) + u" records in database."_s);
    }
    // Two mailings alike are two rows with their own identifiers.
    EXPECT_EQ(App::DBScheduler().count(u"SELECT COUNT(DISTINCT Identifier) FROM Redidaza"_s), 4);
}

TEST_F(AddScheduledMailing, TheTemplateLoaderFillsTextsAndFilesAfterAsking)
{
    // Template "Files" carries a volume with two files; "Plain" has none. Sorted, they sit at
    // indexes 0 and 1 of the chooser.
    addTemplate(u"Files"_s, u"From template"_s, volumeOf({u"a.txt"_s, u"_b.txt"_s}));
    addTemplate(u"Plain"_s, u"Plain subject"_s);
    ASSERT_TRUE(App::DBMailingTemplates().execute(u"UPDATE Templates SET MessageBodyHTML = '<p>T</p>' WHERE Label = 'Files'"_s));
    ASSERT_TRUE(App::DBMailingTemplates().commit());
    WAddScheduledMailing &w = dialog();
    get(w, "PMMailingList")->setCurrentIndex(0);
    auto *chooser = get(w, "PMMailingTemplate");
    // An empty form loads without a question.
    chooser->setCurrentIndex(0);
    EXPECT_EQ(get<QLineEdit>(w, "TFRecordSubject")->text(), u"From template"_s);
    EXPECT_EQ(get<QPlainTextEdit>(w, "TAMessageBodyHTML")->toPlainText(), u"<p>T</p>"_s);
    // The loaded files are unpacked into the working folder and listed with their size, with
    // "_b.txt" sorting before "a.txt".
    EXPECT_EQ(column(get<ListBox>(w, "LBAttachments"), 0), (QStringList{u"0.00 MB | _b.txt"_s, u"0.00 MB | a.txt"_s}));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name), (QStringList{u"_b.txt"_s, u"a.txt"_s}));
    EXPECT_TRUE(w.FlagUnsavedModifications());
    EXPECT_EQ(get(w, "PMMailingList")->currentIndex(), 0);

    // A filled form asks; Cancel keeps everything and shows no template as chosen.
    {
        // BBAction2 declines the load, which resets the chooser to no selection and leaves the
        // texts and files as they were.
        auto answer = zelt::test::clickInNextModal(u"BBAction2"_s);
        chooser->setCurrentIndex(1);
        EXPECT_EQ(answer->seen(), u"WGenericTwoButtonDialogue"_s);
    }
    EXPECT_EQ(chooser->currentIndex(), -1);
    EXPECT_EQ(get<QLineEdit>(w, "TFRecordSubject")->text(), u"From template"_s);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);
    // Going on replaces texts and files; "None" leaves no file.
    {
        // BBAction1 loads "Plain": its empty HTML body and missing volume clear the previous body,
        // the attachment list and the folder.
        auto answer = zelt::test::clickInNextModal(u"BBAction1"_s);
        chooser->setCurrentIndex(1);
    }
    EXPECT_EQ(get<QLineEdit>(w, "TFRecordSubject")->text(), u"Plain subject"_s);
    EXPECT_TRUE(get<QPlainTextEdit>(w, "TAMessageBodyHTML")->toPlainText().isEmpty());
    EXPECT_EQ(get<ListBox>(w, "LBAttachments")->model()->rowCount(), 0);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());

    // A template deleted meanwhile changes nothing and is logged.
    ASSERT_TRUE(App::DBMailingTemplates().execute(u"DELETE FROM Templates WHERE Label = 'Files'"_s));
    ASSERT_TRUE(App::DBMailingTemplates().commit());
    {
        auto answer = zelt::test::clickInNextModal(u"BBAction1"_s);
        // The chooser still lists the deleted template, so choosing it finds no row. The form
        // keeps its contents, the chooser is reset, and a line is written to the log.
        chooser->setCurrentIndex(0);
    }
    EXPECT_EQ(chooser->currentIndex(), -1);
    EXPECT_EQ(get<QLineEdit>(w, "TFRecordSubject")->text(), u"Plain subject"_s);
    EXPECT_TRUE(zelt::test::logText().contains(u"WAddScheduledMailing.PMMailingTemplate.Change: "_s));
}

TEST_F(AddScheduledMailing, StoresEveryListedFileAndSavesAsTemplateOnRequest)
{
    openMain();
    WAddScheduledMailing &w = dialog();
    fillMailing(w);
    relative(w, 7);
    QTemporaryDir files;
    for (const char *name : {"_only.txt", "second.txt"}) {
        const QString path = files.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        // The chooser hook returns a fixed path, so each click on the add button attaches exactly
        // one file; the hook is cleared after the loop.
        zelt::ui::setAttachmentFileChooser([path](QWidget *) { return path; });
        QTest::mouseClick(w.control<QWidget>(u"BBAttachmentsAdd"_s), Qt::LeftButton);
    }
    zelt::ui::setAttachmentFileChooser({});

    // Save as template, twice: the next free labels, each shown in the status line.
    auto *tasks = get<zelt::ui::MenuButton>(w, "BBTasks");
    QStringList shown;
    // Running save-as-template twice adds two templates under different labels, each announced in
    // the status line with the same prefix.
    for (int run = 0; run < 2; ++run) {
        tasks->setMenuValue(0);
        emit tasks->rowChosen(0);
        shown.append(get<QLabel>(w, "STStatus")->text());
        EXPECT_TRUE(tasks->isEnabled());
    }
    EXPECT_EQ(App::DBMailingTemplates().count(u"SELECT COUNT(*) FROM Templates"_s), 2);
    for (const QString &text : shown)
        EXPECT_TRUE(text.startsWith(SayProject::StatusTemplateAdded() + u' ')) << text.toStdString();
    EXPECT_NE(shown.at(0), shown.at(1));
    // Success messages are shown in this blue in the status line.
    EXPECT_EQ(get<QLabel>(w, "STStatus")->palette().color(QPalette::WindowText), QColor(22, 62, 255));

    save(w);
    settle();
    zelt::sql::RecordSet row = App::DBScheduler().select(u"SELECT Attachments FROM Redidaza"_s);
    ASSERT_EQ(row.rowCount(), 1);
    QTemporaryDir unpacked;
    zelt::platform::UnpackReport report;
    // The stored attachments are a packed volume of the listed files; unpacking it gives back both
    // names.
    ASSERT_TRUE(zelt::platform::unpackVolume(row.value(u"Attachments"_s).toByteArray(), unpacked.path(), report));
    EXPECT_EQ(QDir(unpacked.path()).entryList(QDir::Files, QDir::Name), (QStringList{u"_only.txt"_s, u"second.txt"_s}));
    // Column 3 of the mailings page marks a mailing that has attachments with "X".
    EXPECT_EQ(column(mainControl<ListBox>("Tab8LBRecords"), 3), QStringList{u"X"_s});
    // A completed save empties the working attachment folder.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

} // namespace
