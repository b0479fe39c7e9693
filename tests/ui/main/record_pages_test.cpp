// Loading records into the pages' forms, deleting them through the delete buttons and keys, and saving
// a mailing as a template, on the real main window over real encrypted files.

#include "record_form_fixture.h"

#include "engines/engine_registry.h"
#include "platform/attachment_volume.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "storage/database_set.h"
#include "ui/common/controls.h"
#include "ui/main/page_contents.h"
#include "ui/main/record_delete.h"
#include "ui/main/record_load.h"
#include "ui/main/save_as_template.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using zelt::ui::ListBox;
namespace sql = zelt::sql;

namespace {

using namespace zelt::test;

// Fixture adding rows for profiles, archived mailings and scheduled mailings with the columns
// these tests read.
class RecordPages : public RecordFormWindow
{
protected:
    // CustomField6 is filled only along with a salutation, so a profile without one has both
    // fields empty, which shows that loading empties them.
    static void addFullProfile(const QString &email, const QString &subscribedLists, const QString &language,
                               const QString &status, const QString &salutation)
    {
        insert(App::DBUserProfiles(), "UserProfiles",
               {{u"EMailAddress"_s, email}, {u"Salutation"_s, salutation}, {u"FirstName"_s, u"Ann"_s},
                {u"CustomField6"_s, salutation.isEmpty() ? QString() : u"six"_s},
                {u"SubscribedLists"_s, subscribedLists}, {u"Language"_s, language}, {u"ProfileStatus"_s, status},
                {u"UpdateDate"_s, u"2010-01-01 10:00:00"_s}});
    }
    // An Archive row without MailingOrigin and with an empty HTML body; total and sent are text,
    // so values that are no number can be stored.
    static void addMailing(const QString &identifier, const QString &status, const QString &total,
                           const QString &sent, const QVariant &attachments)
    {
        insert(App::DBMailArchive(), "Archive",
               {{u"Identifier"_s, identifier}, {u"Subject"_s, u"Subject "_s + identifier},
                {u"MessageBodyText"_s, u"text "_s + identifier}, {u"MessageBodyHTML"_s, QString()},
                {u"Attachments"_s, attachments}, {u"MailsTotal"_s, total}, {u"MailsSent"_s, sent},
                {u"RedidazAtatus"_s, status}, {u"AdditionDate"_s, u"2010-05-03 09:00:00"_s}});
    }
    // A row of the Redidaza table; TimeCode holds the date rule as text, day.month or a day count
    // as the cases below use it.
    static void addScheduledMailing(const QString &identifier, const QString &timeCode, const QString &list,
                                    const QString &language, const QVariant &attachments = u"None"_s)
    {
        insert(App::DBScheduler(), "Redidaza",
               {{u"Identifier"_s, identifier}, {u"TimeCode"_s, timeCode}, {u"Subject"_s, u"Subject "_s + identifier},
                {u"MessageBodyText"_s, u"text"_s}, {u"MessageBodyHTML"_s, u"<p>html</p>"_s},
                {u"TargetList"_s, list}, {u"Language"_s, language}, {u"Attachments"_s, attachments}});
    }
};

// ---- Loading

TEST_F(RecordPages, aProfileShowsItsFieldsOkListsLanguageAndStatusAndLeavesTheFormUnchanged)
{
    for (const QString &list : {u"News"_s, u"Sport"_s, u"Music"_s, u"Travel"_s})
        addList(list);
    addLanguage(u"english"_s);
    addLanguage(u"german"_s);
    // The address holds a quote, a percent sign and an underscore, characters special in SQL
    // literals and LIKE patterns, so only an exact key match loads it. Of its four subscriptions
    // only News is OK, and Gone names no list.
    addFullProfile(u"o'neil%_@x.org"_s,
                   u"News,OK,2021-03-04 10:11:12|Sport,OPTIN,2021-03-04 10:11:12|Music,OPTOUT,2021-03-04 "
                   u"10:11:12|Gone,OK,2021-03-04 10:11:12|"_s,
                   u"GERMAN"_s, u"DISABLED"_s, u"Dr."_s);
    addFullProfile(u"plain@x.org"_s, QString(), u"klingon"_s, u"weird"_s, QString());
    addFullProfile(u"lower@x.org"_s, QString(), u"english"_s, u"blocked"_s, QString());
    open();
    // Row 3 is selected first, so the load must replace the selection, not add to it.
    selectRows("Tab3LBRecordLists", {3});

    // The tab name is matched regardless of letter case.
    EXPECT_TRUE(Databases::RecordLoad(u"tabuserprofiles"_s, u"o'neil%_@x.org"_s));
    EXPECT_EQ(text("Tab3TFRecordEMail"), u"o'neil%_@x.org"_s);
    EXPECT_EQ(text("Tab3TFRecordSalutation"), u"Dr."_s);
    EXPECT_EQ(text("Tab3TFRecordCustom6"), u"six"_s);
    auto *lists = control<ListBox>("Tab3LBRecordLists");
    QStringList selected;
    for (const QModelIndex &index : lists->selectionModel()->selectedRows())
        selected.append(index.data().toString());
    // Only the OK subscription is selected; OPTIN, OPTOUT and the unknown Gone are not.
    EXPECT_EQ(selected, QStringList{u"News"_s});
    // GERMAN picks the german row.
    EXPECT_EQ(text("Tab3PMRecordLanguage"), u"german"_s);
    // DISABLED selects status row 1.
    EXPECT_EQ(control<QComboBox>("Tab3PMRecordStatus")->currentIndex(), 1);
    for (const char *name : {"Tab3TFRecordEMail", "Tab3LBRecordLists", "Tab3PMRecordStatus", "Tab3BBDeleteRecords",
                             "Tab3BBTasks", "Tab3PMFilterTarget"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_EQ(key("TabUserProfiles"), u"o'neil%_@x.org"_s);
    EXPECT_FALSE(unsaved("TabUserProfiles"));

    // Values that fit no row keep the row shown; empty columns empty their fields.
    Databases::RecordLoad(u"TabUserProfiles"_s, u"plain@x.org"_s);
    EXPECT_EQ(text("Tab3TFRecordSalutation"), QString());
    EXPECT_TRUE(lists->selectionModel()->selectedRows().isEmpty());
    // klingon and weird match no row, so language and status stay as the previous profile left
    // them.
    EXPECT_EQ(text("Tab3PMRecordLanguage"), u"german"_s);
    EXPECT_EQ(control<QComboBox>("Tab3PMRecordStatus")->currentIndex(), 1);
    EXPECT_FALSE(unsaved("TabUserProfiles"));

    // A status stored in other letter case still picks its row.
    Databases::RecordLoad(u"TabUserProfiles"_s, u"lower@x.org"_s);
    EXPECT_EQ(control<QComboBox>("Tab3PMRecordStatus")->currentIndex(), 2);

    // The form's change handlers mark an edit.
    QTest::keyClicks(control("Tab3TFRecordLastName"), u"Z"_s);
    EXPECT_TRUE(unsaved("TabUserProfiles"));
}

TEST_F(RecordPages, aListShowsItsStatisticsAndAnInternalListKeepsItsOptionsLocked)
{
    // News is marked internal by its third value.
    addList(u"News"_s, u"Our news"_s, u"TRUE"_s);
    addList(u"MyNews"_s);
    addProfile({.email = u"a@x.org"_s, .subscribedLists = u"News,OK,2021-03-04 10:11:12|"_s});
    // b is BLOCKED yet still counted as a member through its OPTIN entry.
    addProfile({.email = u"b@x.org"_s, .status = u"BLOCKED"_s, .subscribedLists = u"News,OPTIN,2021-03-04 10:11:12|"_s});
    addProfile({.email = u"c@x.org"_s, .subscribedLists = u"MyNews,OK,2021-03-04 10:11:12|"_s});
    open();

    // Loaded twice: the internal-list box keeps its state the second time, its options stay locked.
    for (int load = 0; load < 2; ++load) {
        Databases::RecordLoad(u"TabLists"_s, u"News"_s);
        EXPECT_EQ(text("Tab4TAListDescription"), u"Our news"_s);
        EXPECT_TRUE(control<QCheckBox>("Tab4CBInternalList")->isChecked());
        EXPECT_FALSE(enabled("Tab4CBOptionsSendWelcome"));
        EXPECT_FALSE(enabled("Tab4CBOptionsRequireOptOut"));
        // a is OK and b OPTIN: 2 members, 1 subscriber, 1 opt-in.
        EXPECT_EQ(text("Tab4STRecordStatistics"), u"2 members: 1 subscribers, 1 opt-in, 0 opt-out"_s);
        EXPECT_TRUE(enabled("Tab4BBDeleteRecord"));
        EXPECT_EQ(key("TabLists"), u"News"_s);
        EXPECT_FALSE(unsaved("TabLists"));
    }
    Databases::RecordLoad(u"TabLists"_s, u"MyNews"_s);
    // A list that is not internal frees its options.
    EXPECT_TRUE(enabled("Tab4CBOptionsSendWelcome"));
    EXPECT_EQ(text("Tab4STRecordStatistics"), u"1 members: 1 subscribers, 0 opt-in, 0 opt-out"_s);

    // The last list cannot be deleted.
    ASSERT_TRUE(App::DBMailingLists().execute(u"DELETE FROM Lists WHERE Label = 'News'"_s));
    ASSERT_TRUE(App::DBMailingLists().commit());
    Databases::RecordLoad(u"TabLists"_s, u"MyNews"_s);
    EXPECT_FALSE(enabled("Tab4BBDeleteRecord"));
    // Tasks stay available though delete is off.
    EXPECT_TRUE(enabled("Tab4BBTasks"));
}

TEST_F(RecordPages, aLanguageShowsItsShareOfAllProfiles)
{
    addLanguage(u"English"_s, u"TRUE"_s);
    addLanguage(u"German"_s);
    open();
    Databases::RecordLoad(u"TabLanguages"_s, u"German"_s);
    // German has no profiles yet, so the statistics line stays empty.
    EXPECT_EQ(text("Tab6STRecordStatistics"), QString());
    EXPECT_EQ(key("TabLanguages"), u"German"_s);

    addProfile({.email = u"a@x.org"_s, .language = u"German"_s});
    addProfile({.email = u"b@x.org"_s, .language = u"German"_s});
    // c has no German language and is disabled, yet counts in the total: 2 of 3 profiles is 66.7
    // %, shown rounded as 67 %.
    addProfile({.email = u"c@x.org"_s, .status = u"DISABLED"_s});
    Databases::RecordLoad(u"TabLanguages"_s, u"German"_s);
    EXPECT_EQ(text("Tab6STRecordStatistics"), u"2 profiles with this language preset (67 % of total profiles)."_s);
    EXPECT_TRUE(enabled("Tab6TPSystemMails"));
    EXPECT_TRUE(enabled("Tab6BBDeleteRecord"));
    EXPECT_FALSE(unsaved("TabLanguages"));
}

TEST_F(RecordPages, anArchivedMailingUnpacksIntoItsWorkingFolderAndSetsItsButtonsByStatus)
{
    const QString folder = u"CurrentArchive/Attachments"_s;
    // 2 of 3 sent; the volume holds a name with a blank and one starting with an underscore.
    addMailing(u"m1"_s, u"PAUSED"_s, u"3"_s, u"2"_s, volumeOf({u"a b.txt"_s, u"_notes"_s}));
    addMailing(u"m2"_s, u"ACTIVE"_s, u"250"_s, u"250"_s, u"None"_s);
    // m3 has an unknown status, a total that is no number and bytes that are no volume; m4 stores
    // its status in lower case.
    addMailing(u"m3"_s, u"odd"_s, u"x"_s, u"1"_s, QByteArrayLiteral("not a volume at all"));
    addMailing(u"m4"_s, u"paused"_s, u"4"_s, u"1"_s, u"None"_s);
    open();
    // Put after open, so only the load can remove it.
    putFile(folder, u"stale.txt"_s);

    Databases::RecordLoad(u"TabArchive"_s, u"m1"_s);
    EXPECT_EQ(filesIn(folder), (QStringList{u"_notes"_s, u"a b.txt"_s}));
    // 2 of 3 is 66.7 %, shown cut down to 66 % here, unlike the rounded language share.
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status: Paused | 3 recipients (66 % sent)"_s);
    EXPECT_EQ(text("Tab5TAMessageBodyText"), u"text m1"_s);
    EXPECT_TRUE(enabled("Tab5BBDeleteRecords"));
    EXPECT_TRUE(enabled("Tab5BBTasks"));
    EXPECT_EQ(key("TabArchive"), u"m1"_s);

    // A mailing being sent is shown running, with delete and tasks off.
    zelt::engines::EngineRegistry::instance().setSendingMailing(zelt::engines::Engine::SendMailing, u"m2"_s);
    Databases::RecordLoad(u"TabArchive"_s, u"m2"_s);
    // m2 stores None, so m1's files are cleared.
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status: Running | 250 recipients (100 % sent)"_s);
    EXPECT_FALSE(enabled("Tab5BBDeleteRecords"));
    EXPECT_FALSE(enabled("Tab5BBTasks"));

    // Another status leaves the buttons; a value that is no volume is logged and leaves the folder empty.
    Databases::RecordLoad(u"TabArchive"_s, u"m3"_s);
    EXPECT_FALSE(enabled("Tab5BBTasks"));
    // odd gets no word, and a total of x counts as 0 % sent.
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status:  | x recipients (0 % sent)"_s);
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_TRUE(logText().contains(
        u"Error | Databases.RecordLoad: The attachments of the archived mailing \"m3\" could not be unpacked"_s));
    EXPECT_EQ(key("TabArchive"), u"m3"_s);

    // A status stored in other letter case counts as that status: its word and its buttons agree.
    Databases::RecordLoad(u"TabArchive"_s, u"m2"_s);
    Databases::RecordLoad(u"TabArchive"_s, u"m4"_s);
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status: Paused | 4 recipients (25 % sent)"_s);
    EXPECT_TRUE(enabled("Tab5BBDeleteRecords"));
    EXPECT_TRUE(enabled("Tab5BBTasks"));

    // The row of a mailing no engine sends any more shows what its run left: paused.
    zelt::engines::EngineRegistry::instance().setSendingMailing(zelt::engines::Engine::SendMailing,
                                                                QString());
    // Stored ACTIVE with no engine sending it reads as Paused, with tasks on.
    Databases::RecordLoad(u"TabArchive"_s, u"m2"_s);
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status: Paused | 250 recipients (100 % sent)"_s);
    EXPECT_TRUE(enabled("Tab5BBTasks"));
}

// A large mailing's statistics with its refusals can be read whole in their label at the window's design
// size: the label does not grow with the window.
TEST_F(RecordPages, theArchiveStatisticsWithRefusalsFitTheirLabel)
{
    QString refused;
    // 10000 refused addresses, each ending in |.
    for (int i = 0; i < 10000; ++i)
        refused += u"r"_s + QString::number(i) + u"@example.org|"_s;
    addMailing(u"m1"_s, u"PAUSED"_s, u"100000"_s, u"100000"_s, u"None"_s);
    ASSERT_TRUE(App::DBMailArchive().execute(
        u"UPDATE Archive SET RecipientsFailed = ? WHERE Identifier = 'm1'"_s, {refused}));
    ASSERT_TRUE(App::DBMailArchive().commit());
    open();

    Databases::RecordLoad(u"TabArchive"_s, u"m1"_s);
    const auto *statistics = control<QLabel>("Tab5STRecordStatistics");
    // With 100000 sent of 100000 and 10000 refused the line shows 90 %; the refused addresses
    // appear only as their count.
    EXPECT_EQ(statistics->text(), u"Status: Paused | 100000 recipients (90 % sent) | refused: 10000"_s);
    // The text's width in the label's font must fit within the label's contents width.
    EXPECT_LE(statistics->fontMetrics().horizontalAdvance(statistics->text()),
              statistics->contentsRect().width());
}

TEST_F(RecordPages, aTemplateListsItsFilesAndAReloadBringsBackWhatIsStored)
{
    const QString folder = u"CurrentTemplate/Attachments"_s;
    // Two files whose sizes round to 0.00 MB, one of them named empty.
    addTemplate(u"Offer"_s, u"Our offer"_s, volumeOf({u"price list.pdf"_s, u"empty"_s}));
    addTemplate(u"Plain"_s, u"Plain"_s, QVariant());
    open();

    Databases::RecordLoad(u"TabTemplates"_s, u"Offer"_s);
    const ListBox *attachments = control<ListBox>("Tab7LBAttachments");
    // Rows show the size in MB and the name, sorted by name; the tag holds the bare name.
    EXPECT_EQ(column(attachments, 0), (QStringList{u"0.00 MB | empty"_s, u"0.00 MB | price list.pdf"_s}));
    EXPECT_EQ(attachments->records()->tag(1, 0).toString(), u"price list.pdf"_s);
    EXPECT_TRUE(enabled("Tab7BBAttachmentsAdd"));
    EXPECT_FALSE(enabled("Tab7BBAttachmentsDelete"));
    EXPECT_EQ(key("TabTemplates"), u"Offer"_s);
    EXPECT_FALSE(unsaved("TabTemplates"));

    // The working folder gains a file and loses one; the reload must restore exactly the stored
    // pair.
    putFile(folder, u"added.txt"_s);
    QFile::remove(workspacePath(folder) + u"/empty"_s);
    Databases::RecordLoad(u"TabTemplates"_s, u"Offer"_s);
    EXPECT_EQ(filesIn(folder), (QStringList{u"empty"_s, u"price list.pdf"_s}));

    // A row with no value at all is a damaged row: logged, the form still loads.
    Databases::RecordLoad(u"TabTemplates"_s, u"Plain"_s);
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_EQ(attachments->model()->rowCount(), 0);
    EXPECT_EQ(key("TabTemplates"), u"Plain"_s);

    // Sizes are bytes over 1048576 with two decimals, rounded: 5242 is 0.004999 MB, so 0.00; 5243
    // is 0.0050001, so 0.01; 1572864 is 1.50; 1073741824 is 1024.00.
    EXPECT_EQ(zelt::ui::attachmentSizeText(5242), u"0.00"_s);
    EXPECT_EQ(zelt::ui::attachmentSizeText(5243), u"0.01"_s);
    EXPECT_EQ(zelt::ui::attachmentSizeText(1572864), u"1.50"_s);
    EXPECT_EQ(zelt::ui::attachmentSizeText(1073741824), u"1024.00"_s);
}

TEST_F(RecordPages, aScheduledMailingShowsItsDateRuleTargetAndFiles)
{
    addList(u"News"_s);
    addList(u"Offers"_s);
    addLanguage(u"english"_s);
    addLanguage(u"german"_s);
    // For each rule, whether it is yearly and which Day, Month and Days rows it selects, counted
    // from 0.
    const struct
    {
        const char *timeCode;
        bool yearly;
        int day, month, days; // the rows chosen; -1 none
    } cases[] = {
        {"24.12", true, 23, 11, -1},
        {"31.12", true, 30, 11, -1}, // a stored 31st stays
        {"1.1", true, 0, 0, -1},
        {"0.5", true, -1, 4, -1},
        {"99.13", true, -1, -1, -1},
        {"7", false, -1, -1, 6},
        {"365", false, -1, -1, 364},
        {"0", false, -1, -1, -1},
        {"", false, -1, -1, -1},
        {"soon", false, -1, -1, -1},
    };
    int number = 0;
    // Every mailing stores offers and german in lower case against the rows Offers and german,
    // with one attachment.
    for (const auto &rule : cases)
        addScheduledMailing(u"s%1"_s.arg(number++), QString::fromLatin1(rule.timeCode), u"offers"_s, u"german"_s,
                            volumeOf({u"one.txt"_s}));
    // lost names a list and a language that do not exist and stores no files.
    addScheduledMailing(u"lost"_s, u"7"_s, u"Gone"_s, u"Gone"_s);
    open();

    number = 0;
    for (const auto &rule : cases) {
        SCOPED_TRACE(rule.timeCode);
        Databases::RecordLoad(u"TabScheduler"_s, u"s%1"_s.arg(number++));
        // day.month codes select the absolute date; the others, empty or no number included, the
        // relative one.
        EXPECT_EQ(control<QRadioButton>("Tab8RBAbsoluteDate")->isChecked(), rule.yearly);
        EXPECT_EQ(control<QRadioButton>("Tab8RBRelativeDate")->isChecked(), !rule.yearly);
        if (rule.yearly) {
            // 24.12 gives day 23 and month 11; 0.5 keeps month 4 with no day; 99.13 selects
            // neither.
            EXPECT_EQ(control<QComboBox>("Tab8PMDay")->currentIndex(), rule.day);
            EXPECT_EQ(control<QComboBox>("Tab8PMMonth")->currentIndex(), rule.month);
        } else {
            // 7 selects index 6 and 365 index 364; 0, empty and soon select none.
            EXPECT_EQ(control<QComboBox>("Tab8PMDays")->currentIndex(), rule.days);
        }
        // offers picks Offers regardless of letter case.
        EXPECT_EQ(text("Tab8PMMailingList"), u"Offers"_s);
        EXPECT_EQ(text("Tab8PMMailingLanguage"), u"german"_s);
        EXPECT_EQ(column(control<ListBox>("Tab8LBAttachments"), 0), QStringList{u"0.00 MB | one.txt"_s});
        EXPECT_FALSE(unsaved("TabScheduler"));
    }
    // Labels without a row keep the rows shown.
    Databases::RecordLoad(u"TabScheduler"_s, u"lost"_s);
    EXPECT_EQ(text("Tab8PMMailingList"), u"Offers"_s);
    EXPECT_EQ(key("TabScheduler"), u"lost"_s);
    // lost stores None, so the files of the last case are cleared.
    EXPECT_TRUE(filesIn(u"CurrentScheduledMailing/Attachments"_s).isEmpty());
}

TEST_F(RecordPages, aRowThatIsGoneLeavesTheFormResetAndTheListAsItWas)
{
    addTemplate(u"Alpha"_s, u"a"_s);
    addTemplate(u"Beta"_s, u"b"_s);
    open();
    // Alpha is shown while row 1 is selected in the list.
    Databases::RecordLoad(u"TabTemplates"_s, u"Alpha"_s);
    control<ListBox>("Tab7LBRecords")->setSelectedRow(1);

    // A key that is no longer stored is no failure for the caller: the result is still true.
    EXPECT_TRUE(Databases::RecordLoad(u"TabTemplates"_s, u"Gamma"_s));
    EXPECT_EQ(control<ListBox>("Tab7LBRecords")->model()->rowCount(), 2);
    EXPECT_EQ(control<ListBox>("Tab7LBRecords")->selectedRow(), 1);
    EXPECT_FALSE(enabled("Tab7TFRecordLabel"));
    EXPECT_EQ(text("Tab7TFRecordLabel"), QString());
    EXPECT_EQ(key("TabTemplates"), QString());
    EXPECT_TRUE(logText().contains(u"Databases.RecordLoad: The template \"Gamma\" is no longer stored."_s));

    // Another tab name changes nothing.
    EXPECT_TRUE(Databases::RecordLoad(u"TabMailing"_s, u"Alpha"_s));
    // An empty tab name is handled like an unknown one.
    EXPECT_TRUE(Databases::RecordLoad(QString(), u"Alpha"_s));
    EXPECT_EQ(key("TabTemplates"), QString());
}

// ---- Deleting

TEST_F(RecordPages, theDeleteKeyDeletesTheSelectedArchiveRowsAndSelectsTheNextOne)
{
    // Ten mailings, with m5 stored as ACTIVE.
    for (int number = 0; number < 10; ++number)
        addMailing(u"m%1"_s.arg(number), number == 5 ? u"ACTIVE"_s : u"OK"_s, u"1"_s, u"1"_s, u"None"_s);
    open();
    auto *list = control<ListBox>("Tab5LBRecords");
    // Nothing shown yet: the delete button is off, and so are the keys.
    selectRows("Tab5LBRecords", {2, 4});
    {
        Answers answers({u"BBAction1"_s});
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_TRUE(answers.asked().isEmpty());
    }
    // Showing m2 enables delete and so the keys.
    Databases::RecordLoad(u"TabArchive"_s, u"m2"_s);
    {
        // BBAction2 declines, so all 10 rows stay.
        Answers answers({u"BBAction2"_s});
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you really want to delete these records ?"_s});
    }
    EXPECT_EQ(list->model()->rowCount(), 10);

    selectRows("Tab5LBRecords", {2, 4});
    {
        Answers answers({u"BBAction1"_s});
        // Backspace deletes as Delete does; BBAction1 confirms removing m2 and m4.
        QTest::keyClick(list, Qt::Key_Backspace);
    }
    EXPECT_EQ(list->model()->rowCount(), 8);
    EXPECT_EQ(text("Tab5STDBContents"), u"8 records in database."_s);
    EXPECT_EQ(column(list, 1).size(), 8);
    // The remaining rows are m0, m1, m3, m5, m6 and on; the selection goes to row 4, where the
    // last deleted row was, now m6, which is loaded.
    EXPECT_EQ(list->selectedRow(), 4);
    EXPECT_EQ(key("TabArchive"), u"m6"_s);
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Marked records successfully deleted."_s);
    EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive WHERE Identifier IN ('m2','m4')"_s), 0);

    // No row selected: the key asks nothing.
    list->selectionModel()->clearSelection();
    Answers none({});
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(none.asked().isEmpty());
}

// The delete button and the two keys treat a selection holding the running mailing alike: the others
// go, the running row stays, and the status line says it was kept.
TEST_F(RecordPages, aSelectionHoldingTheRunningMailingDeletesTheOthersAndSaysTheRunningOneWasKept)
{
    for (int number = 0; number < 6; ++number)
        addMailing(u"m%1"_s.arg(number), number == 1 ? u"ACTIVE"_s : u"OK"_s, u"1"_s, u"1"_s, u"None"_s);
    open();
    auto *list = control<ListBox>("Tab5LBRecords");
    // View row of an identifier, found through the column-1 tag of the model row behind each view
    // row so the view's sorting does not matter; -1 when the identifier is gone.
    const auto rowOf = [list](const QString &identifier) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->records()->tag(list->modelRow(row), 1).toString() == identifier)
                return row;
        }
        return -1;
    };
    // Each way deletes m1 together with a different other mailing, so the three runs never touch
    // the same rows.
    const struct
    {
        const char *way;
        std::function<void()> act;
        QString other;
    } ways[] = {
        {"delete button", [this] { QTest::mouseClick(control<QAbstractButton>("Tab5BBDeleteRecords"), Qt::LeftButton); },
         u"m2"_s},
        {"Delete key", [list] { QTest::keyClick(list, Qt::Key_Delete); }, u"m3"_s},
        {"Backspace key", [list] { QTest::keyClick(list, Qt::Key_Backspace); }, u"m4"_s},
    };
    // Each run removes only its other mailing: 6 rows, then 5, 4 and 3.
    int rows = 6;
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        Databases::RecordLoad(u"TabArchive"_s, u"m0"_s); // a sendable mailing shown: delete offered
        ASSERT_TRUE(enabled("Tab5BBDeleteRecords"));
        // m1, stored ACTIVE, is the running mailing here.
        selectRows("Tab5LBRecords", {rowOf(u"m1"_s), rowOf(w.other)});
        {
            Answers answers({u"BBAction1"_s});
            w.act();
            EXPECT_EQ(answers.asked(), QStringList{u"Do you really want to delete these records ?"_s});
        }
        --rows;
        EXPECT_EQ(list->model()->rowCount(), rows);
        EXPECT_EQ(rowOf(w.other), -1);
        // m1 survives in the list and in the file.
        EXPECT_GE(rowOf(u"m1"_s), 0);
        EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive WHERE Identifier = ?"_s, {w.other}), 0);
        EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive WHERE Identifier = 'm1'"_s), 1);
        EXPECT_EQ(text("Tab5STDBContents"), u"%1 records in database."_s.arg(rows));
        EXPECT_EQ(text("Tab5STRecordStatistics"),
                  u"Marked records successfully deleted; the running mailing was kept."_s);
    }

    // Without the running mailing in the selection, the usual text.
    Databases::RecordLoad(u"TabArchive"_s, u"m0"_s);
    selectRows("Tab5LBRecords", {rowOf(u"m5"_s)});
    {
        Answers answers({u"BBAction1"_s});
        QTest::keyClick(list, Qt::Key_Delete);
    }
    EXPECT_EQ(rowOf(u"m5"_s), -1);
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Marked records successfully deleted."_s);
}

TEST_F(RecordPages, deletingProfilesThroughTheButtonRemovesTheirRowsByKey)
{
    for (const QString &email : {u"a@x.org"_s, u"b@x.org"_s, u"c@x.org"_s})
        addProfile({.email = email});
    // A second b row: the delete removes by key, so both go.
    addProfile({.email = u"b@x.org"_s}); // the table does not enforce keys
    open();
    selectRows("Tab3LBRecords", {1});
    Databases::RecordLoad(u"TabUserProfiles"_s, u"b@x.org"_s); // as the click does
    {
        Answers answers({u"BBAction1"_s});
        QTest::mouseClick(control<QAbstractButton>("Tab3BBDeleteRecords"), Qt::LeftButton);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you really want to delete the marked user profiles ?"_s});
    }
    // Both b rows are gone, leaving a and c.
    EXPECT_EQ(column(control<ListBox>("Tab3LBRecords"), 1), (QStringList{u"a@x.org"_s, u"c@x.org"_s}));
    EXPECT_EQ(text("Tab3STDBContents"), u"2 records in database."_s);
    EXPECT_EQ(text("Tab3STStatus"), u"Marked profiles successfully deleted."_s);
    // c, the row after the deleted one, is loaded.
    EXPECT_EQ(key("TabUserProfiles"), u"c@x.org"_s);
}

TEST_F(RecordPages, deletingTheShownTemplateRefillsTheTemplatePopUpsAndLoadsTheNewLastRow)
{
    for (const QString &label : {u"Alpha"_s, u"Beta"_s, u"Gamma"_s})
        addTemplate(label, label);
    open();
    // Gamma, the last row, is selected and shown.
    control<ListBox>("Tab7LBRecords")->setSelectedRow(2);
    Databases::RecordLoad(u"TabTemplates"_s, u"Gamma"_s);
    {
        Answers answers({u"BBAction1"_s});
        QTest::mouseClick(control<QAbstractButton>("Tab7BBDeleteRecord"), Qt::LeftButton);
    }
    EXPECT_EQ(column(control<ListBox>("Tab7LBRecords"), 1), (QStringList{u"Alpha"_s, u"Beta"_s}));
    // With the last row deleted, the new last row, Beta, is selected and loaded.
    EXPECT_EQ(control<ListBox>("Tab7LBRecords")->selectedRow(), 1);
    EXPECT_EQ(key("TabTemplates"), u"Beta"_s);
    EXPECT_EQ(text("Tab7STDBContents"), u"2 records in database."_s);
    EXPECT_EQ(text("Tab7STStatus"), u"Record successfully deleted."_s);
    EXPECT_EQ(popupRows(control<QComboBox>("Tab2PMMailingTemplate")), (QStringList{u"Alpha"_s, u"Beta"_s}));
    // The mailing page's template picker is refilled with nothing chosen.
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingTemplate")->currentIndex(), -1);
    EXPECT_EQ(popupRows(control<QComboBox>("Tab8PMMailingTemplate")), (QStringList{u"Alpha"_s, u"Beta"_s}));
}

TEST_F(RecordPages, anEngineErrorLeavesTheScheduledMailingInItsListAndIsLogged)
{
    addScheduledMailing(u"s1"_s, u"7"_s, u"News"_s, u"english"_s);
    addScheduledMailing(u"s2"_s, u"8"_s, u"News"_s, u"english"_s);
    open();
    control<ListBox>("Tab8LBRecords")->setSelectedRow(0);
    Databases::RecordLoad(u"TabScheduler"_s, u"s1"_s);
    // Another connection holds the file's write lock, and the delete waits no time for it.
    sql::Connection other;
    ASSERT_TRUE(zelt::storage::openDatabaseFile(other, zelt::storage::DatabaseFile::Scheduler));
    ASSERT_TRUE(other.begin());
    App::DBScheduler().setBusyTimeout(0);
    {
        Answers answers({u"BBAction1"_s});
        // BBAction1 confirms, then the engine error makes the delete report false.
        EXPECT_FALSE(Databases::TabSchedulerDeleteRecord());
    }
    // Releasing the lock lets the next delete go through.
    other.rollback();
    // The failed delete leaves both rows.
    EXPECT_EQ(control<ListBox>("Tab8LBRecords")->model()->rowCount(), 2);
    EXPECT_TRUE(logText().contains(u"Error | Databases.TabSchedulerDeleteRecord: DB engine error... 5: "_s));

    {
        Answers answers({u"BBAction1"_s});
        QTest::keyClick(control<ListBox>("Tab8LBRecords"), Qt::Key_Delete);
    }
    // s1 goes; s2 is the only row and is shown, and the count uses the singular for one.
    EXPECT_EQ(column(control<ListBox>("Tab8LBRecords"), 2), QStringList{u"Subject s2"_s});
    EXPECT_EQ(key("TabScheduler"), u"s2"_s);
    EXPECT_EQ(text("Tab8STDBContents"), u"1 record in database."_s);
}

TEST_F(RecordPages, deletingAListAsksThreeQuestionsAndRefillsTheAffectedPages)
{
    addList(u"Alpha"_s);
    addList(u"News"_s);
    addList(u"Zulu"_s);
    // The profile's only subscription and s1 both use News.
    addProfile({.email = u"a@x.org"_s, .subscribedLists = u"News,OK,2021-05-06 07:08:09|"_s});
    addScheduledMailing(u"s1"_s, u"7"_s, u"News"_s, u"English"_s);
    open();
    control<ListBox>("Tab4LBRecords")->setSelectedRow(1);
    Databases::RecordLoad(u"TabLists"_s, u"News"_s);
    {
        // Of the three questions the first two are confirmed and the third declined, so nothing is
        // deleted.
        Answers cancelled({u"BBAction1"_s, u"BBAction1"_s, u"BBAction2"_s});
        EXPECT_FALSE(Databases::TabListsDeleteRecord());
        EXPECT_EQ(cancelled.asked(), (QStringList{u"Do you really want to delete this record ?"_s,
                                                  u"Associated scheduled mailings found !"_s,
                                                  u"Important information - please confirm !"_s}));
    }
    EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s), 3);

    {
        // All three confirmed, this time through the Delete key.
        Answers answers({u"BBAction1"_s, u"BBAction1"_s, u"BBAction1"_s});
        QTest::keyClick(control<ListBox>("Tab4LBRecords"), Qt::Key_Delete);
    }
    EXPECT_EQ(column(control<ListBox>("Tab4LBRecords"), 1), (QStringList{u"Alpha"_s, u"Zulu"_s}));
    // Zulu, the row after News, is shown.
    EXPECT_EQ(key("TabLists"), u"Zulu"_s);
    EXPECT_EQ(text("Tab4STStatus"), u"Record successfully deleted."_s);
    EXPECT_EQ(popupRows(control<QComboBox>("Tab2PMMailingList")), (QStringList{u"Alpha"_s, u"Zulu"_s}));
    // s1, which targeted News, goes with it.
    EXPECT_EQ(control<ListBox>("Tab8LBRecords")->model()->rowCount(), 0);
    // The profile's News subscription goes, leaving the column empty.
    EXPECT_EQ(App::DBUserProfiles().select(u"SELECT SubscribedLists FROM UserProfiles"_s).field(u"SubscribedLists"_s),
              QString());
}

TEST_F(RecordPages, deletingALanguageTakesTheReplacementThePickerGives)
{
    addLanguage(u"English"_s, u"TRUE"_s);
    addLanguage(u"German"_s);
    addProfile({.email = u"a@x.org"_s, .language = u"English"_s});
    open();
    QStringList offered;
    // An empty answer cancels the picker; a label chooses the replacement.
    std::optional<QString> answer;
    // The picker records the label it is asked to replace and returns the current answer.
    Databases::setReplacementLanguagePicker([&](QWidget *, const QString &label) {
        offered.append(label);
        return answer;
    });
    control<ListBox>("Tab6LBRecords")->setSelectedRow(0);
    Databases::RecordLoad(u"TabLanguages"_s, u"English"_s);
    {
        Answers answers({u"BBAction1"_s});
        EXPECT_FALSE(Databases::TabLanguagesDeleteRecord()); // the picker is cancelled
    }
    EXPECT_EQ(offered, QStringList{u"English"_s});
    EXPECT_EQ(App::DBMailingLanguages().count(u"SELECT COUNT(*) FROM Languages"_s), 2);

    // German is now picked as the replacement.
    answer = u"German"_s;
    {
        Answers answers({u"BBAction1"_s});
        QTest::mouseClick(control<QAbstractButton>("Tab6BBDeleteRecord"), Qt::LeftButton);
    }
    // English is gone; German is the only language and is shown.
    EXPECT_EQ(control<ListBox>("Tab6LBRecords")->model()->rowCount(), 1);
    EXPECT_EQ(key("TabLanguages"), u"German"_s);
    EXPECT_EQ(popupRows(control<QComboBox>("Tab2PMMailingLanguage")), QStringList{u"German"_s});
    // The profile's language moves to German, and German takes over as default from the deleted
    // English.
    EXPECT_EQ(App::DBUserProfiles().select(u"SELECT Language FROM UserProfiles"_s).field(u"Language"_s),
              u"German"_s);
    EXPECT_EQ(App::DBMailingLanguages().count(
                  u"SELECT COUNT(*) FROM Languages WHERE Label = 'German' AND DefaultLanguage = 'TRUE'"_s),
              1);

    // The last language is never deleted: the key asks nothing.
    Answers none({});
    QTest::keyClick(control<ListBox>("Tab6LBRecords"), Qt::Key_Delete);
    EXPECT_TRUE(none.asked().isEmpty());
    // The last-language refusal comes before the picker, which was asked only for the two earlier
    // attempts.
    EXPECT_EQ(offered.size(), 2);
}

// ---- Saving as a template

TEST_F(RecordPages, aScheduledMailingIsSavedWithItsStoredTextsAndItsCurrentFiles)
{
    // Mailing0000 is taken, so the save must generate Mailing0001.
    addTemplate(u"Mailing0000"_s, u"taken"_s);
    addScheduledMailing(u"s1"_s, u"7"_s, u"News"_s, u"English"_s, volumeOf({u"stored.txt"_s}));
    open();
    control<ListBox>("Tab8LBRecords")->setSelectedRow(0);
    Databases::RecordLoad(u"TabScheduler"_s, u"s1"_s);
    // A file added to the working folder after the load, which the saved volume must include.
    putFile(u"CurrentScheduledMailing/Attachments"_s, u".hidden"_s);
    // The unsaved edit must not reach the template: its subject comes from the stored row.
    control<QLineEdit>("Tab8TFRecordSubject")->setText(u"edited"_s);
    ASSERT_TRUE(unsaved("TabScheduler"));

    const std::optional<QString> label = Databases::SaveMailingAsTemplate(u"WMain.TabScheduler"_s);
    ASSERT_EQ(label, u"Mailing0001"_s);
    sql::RecordSet row =
        App::DBMailingTemplates().select(u"SELECT * FROM Templates WHERE Label = 'Mailing0001'"_s);
    EXPECT_EQ(row.field(u"Subject"_s), u"Subject s1"_s);
    EXPECT_EQ(row.field(u"MessageBodyHTML"_s), u"<p>html</p>"_s);
    QTemporaryDir unpacked;
    zelt::platform::UnpackReport report;
    // The stored volume is unpacked to check that it holds both the stored file and the added one.
    ASSERT_TRUE(zelt::platform::unpackVolume(row.bytes(u"Attachments"_s), unpacked.path(), report));
    EXPECT_EQ(report.extracted, (QStringList{u".hidden"_s, u"stored.txt"_s}));

    // The scheduler form keeps its edit; the lists and pop-ups offer the new template.
    EXPECT_EQ(text("Tab8TFRecordSubject"), u"edited"_s);
    // The save leaves the scheduler form and its modified state alone.
    EXPECT_TRUE(unsaved("TabScheduler"));
    EXPECT_EQ(popupRows(control<QComboBox>("Tab8PMMailingTemplate")), (QStringList{u"Mailing0000"_s, u"Mailing0001"_s}));
    EXPECT_EQ(popupRows(control<QComboBox>("Tab2PMMailingTemplate")), (QStringList{u"Mailing0000"_s, u"Mailing0001"_s}));
    EXPECT_EQ(control<ListBox>("Tab7LBRecords")->model()->rowCount(), 2);
    // The refresh evaluates the kept form's sign (its list is not stored, so a field is missing).
    EXPECT_EQ(text("Tab8STStatus"), u"Mandatory field - please ensure to provide this information."_s);

    // A shown record that is gone stores nothing.
    ASSERT_TRUE(App::DBScheduler().execute(u"DELETE FROM Redidaza"_s));
    ASSERT_TRUE(App::DBScheduler().commit());
    // With no row left the save returns no label and stores nothing.
    EXPECT_FALSE(Databases::SaveMailingAsTemplate(u"WMain.TabScheduler"_s));
    EXPECT_EQ(App::DBMailingTemplates().count(u"SELECT COUNT(*) FROM Templates"_s), 2);
    EXPECT_TRUE(logText().contains(u"Databases.SaveMailingAsTemplate: The scheduled mailing \"s1\" is no longer stored."_s));
}

} // namespace
