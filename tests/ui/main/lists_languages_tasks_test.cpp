// The tasks menus of the lists and languages pages and the languages page's command-tag menus, driven
// on the real main window over real files: the questions and pickers of each list task, what the tasks
// write and show, the default language, link validation and the preview of the shown system mail
// against the real SMTP peer of the test run.

#include "record_form_fixture.h"

#include "send_peer_fixture.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "mail/command_tags.h"
#include "platform/network_status.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "ui/common/record_pickers.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/page_refresh.h"
#include "ui/progress/wthread_information.h"

#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;

namespace zelt::test {
namespace {

// A date long before any test run. columns() compares each stored date with started, so this one
// stays shown as is, while every date written during the test turns into "NOW".
const QString kOld = u"2011-02-03 04:05:06"_s;
// The status text colour each successful task is expected to leave on the status label.
const QColor kBlue(22, 62, 255);

// Builds one SubscribedLists entry as label, state and date, closed by a bar. For example,
// entry("News", "OK") gives "News,OK,2011-02-03 04:05:06|". Joining entries gives a column holding
// several lists.
QString entry(const QString &label, const QString &state, const QString &date = kOld)
{
    return label + u',' + state + u',' + date + u'|';
}

// The pickers answer as the test says and note that they were asked.
class ScriptedPickers : public ui::RecordPickers
{
public:
    // The profile pickers answer with no choice and record nothing, so reaching one leaves no
    // trace in asked.
    std::optional<QStringList> userProfilesLists(QWidget *) override { return std::nullopt; }
    std::optional<QString> userProfilesLanguage(QWidget *) override { return std::nullopt; }
    std::optional<int> userProfilesStatus(QWidget *) override { return std::nullopt; }
    // Both list pickers note their kind in asked and then return answer. A test can therefore see
    // which picker was opened.
    std::optional<QString> duplicateList(QWidget *) override
    {
        asked.append(u"duplicate"_s);
        return answer;
    }
    std::optional<QString> mergeList(QWidget *) override
    {
        asked.append(u"merge"_s);
        return answer;
    }
    // Answers with no choice and is not recorded.
    std::optional<QString> replaceLanguage(QWidget *, const QString &) override { return std::nullopt; }

    // What both list pickers return. With nullopt, each picker that is reached counts as
    // cancelled. The tests set it before every case.
    std::optional<QString> answer;
    // Picker kinds in call order. The tests clear it between cases.
    QStringList asked;
};

// Installs the scripted pickers for the window and puts the previous ones back afterwards. Engine
// flags are reset at both ends, so a flag left active by one test cannot stop the tasks of the
// next.
class TasksPages : public RecordFormWindow
{
protected:
    // The previous pickers must be read before ours are set, or TearDown would restore our own
    // member, which is gone once the fixture is destroyed.
    void SetUp() override
    {
        RecordFormWindow::SetUp();
        EngineRegistry::instance().reset();
        previousPickers = ui::recordPickers();
        ui::setRecordPickers(&pickers);
    }
    // Undoes SetUp in reverse order. It also clears the WValidateLinks opener, because an opener
    // installed by a test captures that test's locals.
    void TearDown() override
    {
        ui::setRecordPickers(previousPickers);
        App::SetWindowTextsOpener(u"WValidateLinks"_s, {});
        EngineRegistry::instance().reset();
        RecordFormWindow::TearDown();
    }

    // A real mouse click on the centre of a cell, so the list's own selection handling runs as it
    // does for a user. It uses column 1 when the list has more than one column, otherwise column
    // 0.
    void clickRow(const char *listName, int row) const
    {
        auto *list = control<ui::ListBox>(listName);
        const QRect cell =
            list->visualRect(list->model()->index(row, list->model()->columnCount() > 1 ? 1 : 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Acts as a pick from the tasks menu. The value is set before rowChosen is emitted, so any
    // handler reading the menu value sees the same row. The row is the entry's index in
    // menuEntries.
    void choose(const char *button, int row) const
    {
        auto *tasks = control<ui::MenuButton>(button);
        tasks->setMenuValue(row);
        emit tasks->rowChosen(row);
    }
    // The menu entries' texts in their shown order. Their indices are the rows that choose()
    // takes.
    QStringList menuEntries(const char *button) const
    {
        QStringList entries;
        for (QAction *action : control<ui::MenuButton>(button)->menu()->actions())
            entries.append(action->text());
        return entries;
    }
    // The label's WindowText palette colour, which is where the status colour is checked.
    QColor statusColour(const char *label) const
    {
        return control<QLabel>(label)->palette().color(QPalette::WindowText);
    }

    // A member, so the address handed to setRecordPickers stays valid for the whole test.
    ScriptedPickers pickers;
    ui::RecordPickers *previousPickers = nullptr;
};

// ---- Lists page

class ListTasks : public TasksPages
{
protected:
    // Four profiles: one subscribed to News, one pending on News and subscribed to Sport, one only
    // on MyNews, and one with no list. Every date is kOld. restore() writes these columns back.
    const QMap<QString, QString> before{
        {u"active@x.org"_s, entry(u"News"_s, u"OK"_s)},
        {u"pending@x.org"_s, entry(u"News"_s, u"OPTIN"_s) + entry(u"Sport"_s, u"OK"_s)},
        {u"other@x.org"_s, entry(u"MyNews"_s, u"OK"_s)},
        {u"none@x.org"_s, QString()},
    };

    // The three lists are expected to show News at row 1, which the ASSERT checks before any task
    // runs. Only the News entries of the profiles can change.
    void SetUp() override
    {
        TasksPages::SetUp();
        addList(u"MyNews"_s);
        addList(u"News"_s, u"Daily news"_s);
        addList(u"Tech"_s);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            addProfile({.email = it.key(), .subscribedLists = it.value()});
        open();
        clickRow("Tab4LBRecords", 1);
        ASSERT_EQ(key("TabLists"), u"News"_s);
    }

    // The stored columns, every date written since the test began shown as "NOW".
    QMap<QString, QString> columns() const
    {
        // Reads every profile's address and subscription column, keyed by address.
        QMap<QString, QString> stored;
        App::DBUserProfiles().selectTexts(u"SELECT EMailAddress, SubscribedLists FROM UserProfiles"_s, {},
                                          [&stored](const QString *c) { stored.insert(c[0], c[1]); });
        // A fixed-width date pattern. Because every match has the same layout, comparing the
        // strings with started orders them as times.
        static const QRegularExpression date(u"\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"_s);
        for (QString &column : stored) {
            QString shown;
            qsizetype from = 0;
            // Walks the matches left to right, keeping the text between them. For example,
            // "News,OK,2011-02-03 04:05:06|Tech,OK,<a date after started>|" becomes
            // "News,OK,2011-02-03 04:05:06|Tech,OK,NOW|".
            for (QRegularExpressionMatch m = date.match(column); m.hasMatch(); m = date.match(column, from)) {
                shown += column.mid(from, m.capturedStart() - from);
                shown += m.captured() >= started ? u"NOW"_s : m.captured();
                from = m.capturedEnd();
            }
            // Appends what follows the last match. A column without dates, including an empty one,
            // comes back unchanged.
            column = shown + column.mid(from);
        }
        return stored;
    }
    // Brings back the profile columns of before and drops the News2 copy, committing each
    // database, so every case starts from the same data.
    void restore() const
    {
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            App::DBUserProfiles().execute(
                u"UPDATE UserProfiles SET SubscribedLists = ? WHERE EMailAddress = ?"_s,
                {it.value(), it.key()});
        ASSERT_TRUE(App::DBUserProfiles().commit());
        App::DBMailingLists().execute(u"DELETE FROM Lists WHERE Label = 'News2'"_s);
        ASSERT_TRUE(App::DBMailingLists().commit());
    }

    // Taken when the fixture is constructed, before SetUp writes anything. Any date at or after it
    // was therefore written by this test.
    const QString started = storage::sqlDateTimeNow();
};

TEST_F(ListTasks, eachTaskAsksItsQuestionsChangesTheListsEntriesAndShowsItsResult)
{
    // The entry order fixed here gives the indices 0 to 3 that the cases pass to choose().
    EXPECT_EQ(
        menuEntries("Tab4BBTasks"),
        (QStringList{u"Merge list with another one..."_s, u"Create a duplicate list..."_s,
                     u"Add list subscriptions to all profiles..."_s, u"Remove all list subscriptions..."_s}));
    const QString important = u"Important information - please confirm !"_s;
    const QString sure = u"Are you sure ?"_s;
    // answers go to the questions in turn, and picked is what the pickers return. asked lists the
    // questions first and then the pickers, matching the concatenation checked below. changed
    // holds only the profiles whose column differs from before.
    struct Case
    {
        int entry;
        QStringList answers;
        std::optional<QString> picked;
        QStringList asked;
        QMap<QString, QString> changed;
        QString result;
    };
    // Merge moves News to Tech with a new date and drops the pending entry. Duplicate copies only
    // the confirmed entry. Subscribe confirms the pending entry in place and appends News to the
    // others. Remove empties active@ and keeps pending@'s Sport.
    const Case cases[] = {
        {0,
         {u"BBAction1"_s},
         u"Tech"_s,
         {important, u"merge"_s},
         {{u"active@x.org"_s, entry(u"Tech"_s, u"OK"_s, u"NOW"_s)},
          {u"pending@x.org"_s, entry(u"Sport"_s, u"OK"_s)}},
         u"All subscriptions have been merged successfully to the target list."_s},
        {1,
         {},
         u"News2"_s,
         {u"duplicate"_s},
         {{u"active@x.org"_s, entry(u"News"_s, u"OK"_s) + entry(u"News2"_s, u"OK"_s, u"NOW"_s)}},
         u"The mailing list has been duplicated successfully."_s},
        {2,
         {u"BBAction1"_s, u"BBAction1"_s},
         std::nullopt,
         {sure, important},
         {{u"pending@x.org"_s, entry(u"News"_s, u"OK"_s, u"NOW"_s) + entry(u"Sport"_s, u"OK"_s)},
          {u"other@x.org"_s, entry(u"MyNews"_s, u"OK"_s) + entry(u"News"_s, u"OK"_s, u"NOW"_s)},
          {u"none@x.org"_s, entry(u"News"_s, u"OK"_s, u"NOW"_s)}},
         u"All profiles are now successfully subscribed to this list."_s},
        {3,
         {u"BBAction1"_s, u"BBAction1"_s},
         std::nullopt,
         {sure, important},
         {{u"active@x.org"_s, QString()}, {u"pending@x.org"_s, entry(u"Sport"_s, u"OK"_s)}},
         u"All subscriptions for this list removed successfully."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // Set before choose(), because a picker is asked during the call.
        pickers.answer = c.picked;
        pickers.asked.clear();
        {
            // The scripted answers cover only this choice, and asked() is read before the block
            // ends.
            Answers answers(c.answers);
            choose("Tab4BBTasks", c.entry);
            EXPECT_EQ(answers.asked() + pickers.asked, c.asked);
        }
        // QMap::insert of a map replaces the entries with the same keys, so the expected result is
        // before overlaid with the case's changes.
        QMap<QString, QString> expected = before;
        expected.insert(c.changed);
        EXPECT_EQ(columns(), expected);
        EXPECT_EQ(text("Tab4STStatus"), c.result);
        EXPECT_EQ(statusColour("Tab4STStatus"), kBlue);
        EXPECT_TRUE(enabled("Tab4BBTasks"));
        // The pages are read again: the list shown as stored, a copy listed here and on the mailing page.
        EXPECT_EQ(key("TabLists"), u"News"_s);
        EXPECT_EQ(text("Tab4TAListDescription"), u"Daily news"_s);
        // Column 1 of the lists page's record list holds the list labels.
        const QStringList lists = column(control<ui::ListBox>("Tab4LBRecords"), 1);
        const QStringList offered = popupRows(control<QComboBox>("Tab2PMMailingList"));
        // Only the duplicate task adds News2, and restore() removes it again at the end of the
        // case.
        EXPECT_EQ(lists.contains(u"News2"_s), c.entry == 1);
        EXPECT_EQ(offered.contains(u"News2"_s), c.entry == 1);
        // The mailing page's list pop-up must offer exactly as many lists as the lists page shows.
        EXPECT_EQ(offered.size(), lists.size());
        // After restore(), the pages are read again, so the next case sees the restored data and
        // not what the task left shown.
        restore();
        Databases::ContentsGet(true, true, true, false, false, false, true, true);
    }
    // Three lists at the end: the News2 copy was removed and no other list was created.
    EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s), 3);
}

TEST_F(ListTasks, aCancelledQuestionOrPickerChangesNothingAndLeavesTheMenuUsable)
{
    // The answers are handed to the questions in turn. pickersAsked lists the pickers expected to
    // be reached before the task stops.
    struct Case
    {
        const char *name;
        int entry;
        QStringList answers;
        QStringList pickersAsked;
    };
    // BBAction2 cancels the question it meets. Merge and subscribe or remove stop at their first
    // or second question. Merge and duplicate can also reach a picker, which returns no choice.
    // Duplicate asks no question before its picker.
    const Case cases[] = {
        {"merge warning", 0, {u"BBAction2"_s}, {}},
        {"merge target", 0, {u"BBAction1"_s}, {u"merge"_s}},
        {"duplicate label", 1, {}, {u"duplicate"_s}},
        {"subscribe confirmation", 2, {u"BBAction2"_s}, {}},
        {"subscribe warning", 2, {u"BBAction1"_s, u"BBAction2"_s}, {}},
        {"remove confirmation", 3, {u"BBAction2"_s}, {}},
        {"remove warning", 3, {u"BBAction1"_s, u"BBAction2"_s}, {}},
    };
    // No choice for every case, so any picker reached cancels the task.
    pickers.answer = std::nullopt;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pickers.asked.clear();
        {
            Answers answers(c.answers);
            choose("Tab4BBTasks", c.entry);
        }
        EXPECT_EQ(pickers.asked, c.pickersAsked);
        EXPECT_EQ(columns(), before);
        // An empty status shows that no task reported a result.
        EXPECT_EQ(text("Tab4STStatus"), QString());
        EXPECT_TRUE(enabled("Tab4BBTasks"));
    }
    EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s), 3);
}

TEST_F(ListTasks, unsavedEditsAreAskedAboutOnlyWhileSaveIsOfferedAndAreGoneAfterTheTask)
{
    // Save offered: the modified-record question comes first; Cancel keeps the edit and the data.
    control<QPlainTextEdit>("Tab4TAListDescription")->moveCursor(QTextCursor::End);
    QTest::keyClicks(control("Tab4TAListDescription"), u" and more"_s);
    // The typed text enables Save, which is what makes the modified-record question come first.
    ASSERT_TRUE(enabled("Tab4BBUpdateRecord"));
    {
        // Cancelled at the modified-record question, so the task's own questions are never
        // reached.
        Answers answers({u"BBAction2"_s});
        choose("Tab4BBTasks", 3);
        EXPECT_EQ(answers.asked(), QStringList{u"Important information - please confirm !"_s});
    }
    EXPECT_EQ(text("Tab4TAListDescription"), u"Daily news and more"_s);
    EXPECT_EQ(columns(), before);
    EXPECT_TRUE(enabled("Tab4BBTasks"));
    {
        // One answer each for the modified-record question, the confirmation and the warning.
        Answers answers({u"BBAction1"_s, u"BBAction1"_s, u"BBAction1"_s});
        choose("Tab4BBTasks", 3);
        EXPECT_EQ(answers.asked().size(), 3);
    }
    // The stored description is back. The edit was dropped, not saved, when the task went on.
    EXPECT_EQ(text("Tab4TAListDescription"), u"Daily news"_s);
    EXPECT_FALSE(unsaved("TabLists"));

    // A form with its label emptied offers no Save: no question, and the label is back after the task.
    restore();
    // Emptying the label disables Save, and with it the modified-record question.
    control<QLineEdit>("Tab4TFRecordLabel")->clear();
    ASSERT_FALSE(enabled("Tab4BBUpdateRecord"));
    {
        // Only the task's two questions are asked.
        Answers answers({u"BBAction1"_s, u"BBAction1"_s});
        choose("Tab4BBTasks", 2);
        EXPECT_EQ(answers.asked(),
                  (QStringList{u"Are you sure ?"_s, u"Important information - please confirm !"_s}));
    }
    EXPECT_EQ(text("Tab4TFRecordLabel"), u"News"_s);
    // The subscribe task did run: the profile without a list now has a freshly dated News entry.
    EXPECT_EQ(columns().value(u"none@x.org"_s), entry(u"News"_s, u"OK"_s, u"NOW"_s));
}

TEST_F(ListTasks, aRunningImportOrAnEngineErrorStopsTheTaskWithTheMenuUsableAgain)
{
    // An import may be writing profiles: the notice, nothing asked or written. An export alone does not stop
    // it.
    EngineRegistry::instance().setActive(EngineMember::ThreadDataImport, true);
    {
        Answers answers({u"BBAction"_s});
        choose("Tab4BBTasks", 3);
        EXPECT_EQ(answers.asked(), QStringList{u"Currently running an other task !"_s});
    }
    EXPECT_EQ(columns(), before);
    EXPECT_TRUE(enabled("Tab4BBTasks"));
    EngineRegistry::instance().setActive(EngineMember::ThreadDataImport, false);
    // With only the export flag on, the task goes through both questions and writes.
    EngineRegistry::instance().setActive(EngineMember::ThreadDataExport, true);
    {
        Answers answers({u"BBAction1"_s, u"BBAction1"_s});
        choose("Tab4BBTasks", 2);
    }
    EXPECT_EQ(columns().value(u"none@x.org"_s), entry(u"News"_s, u"OK"_s, u"NOW"_s));
    EngineRegistry::instance().setActive(EngineMember::ThreadDataExport, false);
    restore();

    // The trigger aborts every UPDATE of UserProfiles with its message, so the remove task fails
    // inside the database engine.
    ASSERT_TRUE(App::DBUserProfiles().execute(u"CREATE TRIGGER RefuseUpdates BEFORE UPDATE ON UserProfiles "
                                              u"BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s));
    ASSERT_TRUE(App::DBUserProfiles().commit());
    {
        // Two answers for the task's questions and one for the notice that follows the failure.
        Answers answers({u"BBAction1"_s, u"BBAction1"_s, u"BBAction"_s});
        choose("Tab4BBTasks", 3);
    }
    EXPECT_EQ(columns(), before);
    // The progress text stays. No result replaced it after the failure.
    EXPECT_EQ(text("Tab4STStatus"), u"Accessing the database; please wait..."_s);
    // The log line names the menu's action and carries the engine's code and the trigger's
    // message.
    EXPECT_TRUE(
        logText().contains(u"Error | WMain.Tab4BBTasks.Action: DB engine error... 19: refused by test"_s))
        << logText().toStdString();
    EXPECT_TRUE(enabled("Tab4BBTasks"));
}

// ---- Languages page

const char *const kMailFields[] = {
    "Tab6TFRecordOptInConfirmationSubject",
    "Tab6TARecordOptInConfirmationBody",
    "Tab6TFRecordWelcomeSubject",
    "Tab6TARecordWelcomeBody",
    "Tab6TFRecordOptOutConfirmationSubject",
    "Tab6TARecordOptOutConfirmationBody",
    "Tab6TFRecordGoodbyeSubject",
    "Tab6TARecordGoodbyeBody",
    "Tab6TFRecordErrorNotificationSubject",
    "Tab6TARecordErrorNotificationBody",
};

// Two stored languages, English as default, for the command-tag, default and link tests.
class LanguageTasks : public TasksPages
{
protected:
    void SetUp() override
    {
        TasksPages::SetUp();
        storeLanguage(u"English"_s, u"TRUE"_s);
        storeLanguage(u"German"_s, u"FALSE"_s);
    }
    // A language whose ten texts name it and their column, e.g. "German WelcomeSubject"; the welcome
    // body carries a link in the middle of its text.
    static void storeLanguage(const QString &label, const QString &isDefault)
    {
        // The default flag is stored as the text TRUE or FALSE, and every row gets the old update
        // date.
        sql::Record row{{u"Label"_s, label}, {u"DefaultLanguage"_s, isDefault}, {u"UpdateDate"_s, kOld}};
        // Nine columns get the label and the column name, for example "German OptInSubject".
        for (const char *column : {"OptInSubject", "OptInMessageBody", "WelcomeSubject", "OptOutSubject",
                                   "OptOutMessageBody", "GoodbyeSubject", "GoodbyeMessageBody",
                                   "ErrorNotificationSubject", "ErrorNotificationMessageBody"})
            row.set(QLatin1String(column), label + u' ' + QLatin1String(column));
        // The same welcome body for every language, with one https link and one starting with www
        // in the middle of the text. Link validation finds both.
        row.set(u"WelcomeMessageBody"_s, u"Welcome, see https://zelt.test/start and www.zelt.test here.\n"_s);
        insert(App::DBMailingLanguages(), "Languages", row);
    }
    // Fills a caller-owned menu through the field's own builder, as its context menu would be.
    // Fields that are not a TextField are taken as TextArea. Returns the given menu so calls can
    // be chained.
    QMenu *openMenu(const char *field, QMenu &menu) const
    {
        QWidget *widget = control(field);
        if (auto *line = qobject_cast<ui::TextField *>(widget))
            line->constructContextualMenu(&menu, 0, 0);
        else
            qobject_cast<ui::TextArea *>(widget)->constructContextualMenu(&menu, 0, 0);
        return &menu;
    }
    // Hands the action to the field's own handler, as a click on the entry would.
    void chooseEntry(const char *field, QAction *entry) const
    {
        QWidget *widget = control(field);
        if (auto *line = qobject_cast<ui::TextField *>(widget))
            line->contextualMenuAction(entry);
        else
            qobject_cast<ui::TextArea *>(widget)->contextualMenuAction(entry);
    }
    void showGerman()
    {
        // Row 1 of the languages list is expected to be German, which the ASSERT checks.
        open();
        clickRow("Tab6LBRecords", 1);
        ASSERT_EQ(key("TabLanguages"), u"German"_s);
    }
};

TEST_F(LanguageTasks, eachSystemMailFieldOffersItsOwnCommandTagsAndInsertsTheChosenOneAsAnEdit)
{
    showGerman();
    // numbers() maps 1-based tag numbers to their texts. For example, numbers({1, 28}) gives the
    // first and the 28th tag.
    const QStringList tags = GlobalGUI::GetCommandTags();
    const auto numbers = [&tags](std::initializer_list<int> list) {
        QStringList entries;
        for (int n : list)
            entries.append(tags.at(n - 1));
        return entries;
    };
    const QStringList first21 = tags.mid(0, 21);
    // The error notification fields offer tag 1, tags 14 to 21 and tag 28, not the whole first 21.
    const QStringList errorMail = numbers({1, 14, 15, 16, 17, 18, 19, 20, 21, 28});
    // Listed in kMailFields order: the opt-in, welcome and opt-out subjects and bodies, then
    // goodbye and error. Each body adds its own pair of tags. The opt-out subject adds tag 28, and
    // the goodbye fields add none.
    const QStringList expected[] = {
        first21,
        first21 + numbers({24, 25}),
        first21,
        first21 + numbers({22, 23}),
        first21 + numbers({28}),
        first21 + numbers({26, 27}),
        first21,
        first21,
        errorMail,
        errorMail,
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(kMailFields[i]);
        // Opened twice: the same entries, never doubled.
        for (int opening = 0; opening < 2; ++opening) {
            // A fresh menu for each opening. A second opening that gave the same entries shows
            // nothing is added twice.
            QMenu menu;
            QStringList entries;
            for (QAction *action : openMenu(kMailFields[i], menu)->actions())
                entries.append(action->text());
            EXPECT_EQ(entries, expected[i]);
        }
    }

    // A chosen tag replaces the selection exactly, sets the unsaved mark and offers Save.
    auto *body = control<ui::TextArea>("Tab6TARecordWelcomeBody");
    QTextCursor cursor = body->textCursor();
    // Characters 9 to 12 of "Welcome, see ..." select "see".
    cursor.setPosition(9);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    body->setTextCursor(cursor);
    ASSERT_EQ(cursor.selectedText(), u"see"_s);
    QMenu menu;
    // Entry 2 of the welcome body's menu is the tag that replaces "see" below.
    chooseEntry("Tab6TARecordWelcomeBody", openMenu("Tab6TARecordWelcomeBody", menu)->actions().at(2));
    EXPECT_EQ(text("Tab6TARecordWelcomeBody"),
              u"Welcome, <.FirstName> https://zelt.test/start and www.zelt.test here.\n"_s);
    EXPECT_TRUE(unsaved("TabLanguages"));
    EXPECT_TRUE(enabled("Tab6BBUpdateRecord"));

    // Nothing selected: the tag goes in at the insertion point, nothing around it.
    auto *subject = control<QLineEdit>("Tab6TFRecordErrorNotificationSubject");
    // Position 6 is right after "German" in "German ErrorNotificationSubject".
    subject->setCursorPosition(6);
    QMenu errors;
    // The last entry of the error subject's menu, tag 28, inserts "<.FoundErrors>" with no blank
    // added on either side.
    chooseEntry("Tab6TFRecordErrorNotificationSubject",
                openMenu("Tab6TFRecordErrorNotificationSubject", errors)->actions().last());
    EXPECT_EQ(subject->text(), u"German<.FoundErrors> ErrorNotificationSubject"_s);
}

TEST_F(LanguageTasks, theDefaultLanguageTaskMarksTheShownLanguageAndReadsItBackIntoTheForm)
{
    showGerman();
    // The entry order gives the indices used below: 0 for the default language, 1 for link
    // validation, 2 for the preview.
    EXPECT_EQ(menuEntries("Tab6BBTasks"),
              (QStringList{u"Mark language as being used as default language"_s, u"Validate links..."_s,
                           u"Send preview (of active tab) to administrator"_s}));
    // An edit that leaves a field empty offers no Save: no question, and the edit is gone afterwards.
    control<QLineEdit>("Tab6TFRecordGoodbyeSubject")->clear();
    ASSERT_FALSE(enabled("Tab6BBUpdateRecord"));
    {
        Answers answers({});
        choose("Tab6BBTasks", 0);
        EXPECT_TRUE(answers.asked().isEmpty());
    }
    // German now carries the default mark and English has lost it.
    EXPECT_EQ(column(control<ui::ListBox>("Tab6LBRecords"), 0),
              (QStringList{u"English"_s, u"German (default language)"_s}));
    EXPECT_EQ(key("TabLanguages"), u"German"_s);
    // The form was read back from storage, so the cleared subject shows its stored text again.
    EXPECT_EQ(text("Tab6TFRecordGoodbyeSubject"), u"German GoodbyeSubject"_s);
    EXPECT_EQ(text("Tab6STStatus"), u"Record successfully updated."_s);
    EXPECT_EQ(statusColour("Tab6STStatus"), kBlue);
    EXPECT_TRUE(enabled("Tab6BBTasks"));
    // Both rows keep the old update date: marking the default does not change it.
    EXPECT_EQ(
        App::DBMailingLanguages().count(u"SELECT COUNT(*) FROM Languages WHERE UpdateDate = ?"_s, {kOld}), 2);

    // Save offered and the question cancelled: nothing changes.
    clickRow("Tab6LBRecords", 0);
    ASSERT_EQ(key("TabLanguages"), u"English"_s);
    // A typed edit that keeps every field filled enables Save.
    QTest::keyClicks(control("Tab6TFRecordGoodbyeSubject"), u"!"_s);
    ASSERT_TRUE(enabled("Tab6BBUpdateRecord"));
    {
        // Cancelled at the modified-record question, so the default stays German and the edit
        // stays in the form.
        Answers answers({u"BBAction2"_s});
        choose("Tab6BBTasks", 0);
        EXPECT_EQ(answers.asked(), QStringList{u"Important information - please confirm !"_s});
    }
    EXPECT_EQ(text("Tab6TFRecordGoodbyeSubject"), u"English GoodbyeSubject!"_s);
    EXPECT_EQ(App::DBMailingLanguages()
                  .select(u"SELECT Label FROM Languages WHERE DefaultLanguage = 'TRUE'"_s)
                  .field(u"Label"_s),
              u"German"_s);
    EXPECT_TRUE(enabled("Tab6BBTasks"));

    // An engine error: logged, nothing changed, the form not read back.
    ASSERT_TRUE(App::DBMailingLanguages().execute(u"CREATE TRIGGER RefuseUpdates BEFORE UPDATE ON Languages "
                                                  u"BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s));
    ASSERT_TRUE(App::DBMailingLanguages().commit());
    {
        // One answer for the modified-record question and one for the error notice.
        Answers answers({u"BBAction1"_s, u"BBAction"_s});
        choose("Tab6BBTasks", 0);
    }
    EXPECT_TRUE(
        logText().contains(u"Error | WMain.Tab6BBTasks.Action: DB engine error... 19: refused by test"_s))
        << logText().toStdString();
    // The form was not read back: the unsaved edit is still shown.
    EXPECT_EQ(text("Tab6TFRecordGoodbyeSubject"), u"English GoodbyeSubject!"_s);
    EXPECT_NE(text("Tab6STStatus"), u"Record successfully updated."_s);
    EXPECT_TRUE(enabled("Tab6BBTasks"));
}

TEST_F(LanguageTasks, linkValidationSearchesTheBodyOfTheShownTabOnly)
{
    showGerman();
    // Collects every list handed to the link checker in place of opening its window.
    QList<QStringList> handedOver;
    App::SetWindowTextsOpener(u"WValidateLinks"_s,
                              [&handedOver](const QStringList &links) { handedOver.append(links); });
    // The network counts as available for the rest of this test's scope.
    const platform::ScopedNetworkStatusOverride online(true);

    // Tab 1 shows the welcome mail, whose body holds the two links in text order.
    control<ui::TabPanel>("Tab6TPSystemMails")->setValue(1);
    // No question is asked because the form holds no edits.
    choose("Tab6BBTasks", 1);
    EXPECT_EQ(handedOver, (QList<QStringList>{{u"https://zelt.test/start"_s, u"www.zelt.test"_s}}));
    EXPECT_EQ(text("Tab6STStatus"), u"Record successfully updated."_s);

    // The opt-in page's body holds no link: the notice, then the form read back all the same.
    control<ui::TabPanel>("Tab6TPSystemMails")->setValue(0);
    {
        Answers answers({u"BBAction"_s});
        choose("Tab6BBTasks", 1);
        EXPECT_EQ(answers.asked(), QStringList{u"Validation of hyperlinks"_s});
    }
    EXPECT_EQ(handedOver.size(), 1);
    EXPECT_EQ(text("Tab6STStatus"), u"Record successfully updated."_s);
    EXPECT_TRUE(enabled("Tab6BBTasks"));

    // Refused for want of a network: only the notice; the unsaved edit stays and nothing is reported.
    const platform::ScopedNetworkStatusOverride offline(false);
    control<ui::TabPanel>("Tab6TPSystemMails")->setValue(1);
    // An edit that enables Save, so the modified-record question comes before the network notice.
    QTest::keyClicks(control("Tab6TFRecordWelcomeSubject"), u"!"_s);
    ASSERT_TRUE(enabled("Tab6BBUpdateRecord"));
    const QString statusBefore = text("Tab6STStatus");
    {
        // Yes to the modified-record question, then one answer for the network notice.
        Answers answers({u"BBAction1"_s, u"BBAction"_s});
        choose("Tab6BBTasks", 1);
        EXPECT_EQ(answers.asked(), (QStringList{u"Important information - please confirm !"_s,
                                                u"No network connection available !"_s}));
    }
    EXPECT_EQ(handedOver.size(), 1);
    EXPECT_EQ(text("Tab6TFRecordWelcomeSubject"), u"German WelcomeSubject!"_s);
    EXPECT_TRUE(unsaved("TabLanguages"));
    // The status is left as it was before the choice, not replaced by a read-back result.
    EXPECT_EQ(text("Tab6STStatus"), statusBefore);
    EXPECT_NE(text("Tab6STStatus"), u"Record successfully updated."_s);
    EXPECT_TRUE(enabled("Tab6BBTasks"));
}

// ---- The preview against the SMTP peer

class LanguagePreview : public LanguageTasks
{
protected:
    void SetUp() override
    {
        LanguageTasks::SetUp();
        // The SMTP peers shared by the test run. Sending goes to them for the whole test.
        peers = TestPeers::get();
        ASSERT_NE(peers, nullptr);
        useSmtpPeer(*peers);
    }
    void TearDown() override
    {
        // Waits up to 60 seconds for the send worker before the window is destroyed, so no worker
        // is left running for a window that is gone.
        if (window)
            window->sendEngine().waitForWorker(60000);
        window.reset();
        closeProgressWindows();
        // Clears ZELT_MAIL_CA_FILE so it does not carry into later tests.
        qunsetenv("ZELT_MAIL_CA_FILE");
        LanguageTasks::TearDown();
    }

    const TestPeers *peers = nullptr;
    // The network counts as available for the fixture's whole life, so the preview is never
    // refused for want of one.
    const platform::ScopedNetworkStatusOverride network{true};
};

TEST_F(LanguagePreview, theShownSystemMailWithItsUnsavedEditsGoesToTheAdministratorWithoutAttachments)
{
    // A file left in the engine's staging folder goes, unsent; the mailing page's files stay.
    putFile(u"ActiveMailing/Attachments"_s, u"leftover.txt"_s);
    // A file on the mailing page, which the preview must neither send nor remove.
    putFile(u"NewMailing/Attachments"_s, u"agenda.txt"_s);
    showGerman();
    // Tab 3 shows the goodbye mail, whose subject and body are edited without saving.
    control<ui::TabPanel>("Tab6TPSystemMails")->setValue(3);
    control<QLineEdit>("Tab6TFRecordGoodbyeSubject")->setText(u"Farewell from the list"_s);
    control<QPlainTextEdit>("Tab6TARecordGoodbyeBody")->setPlainText(u"Goodbye and thanks.\n"_s);
    ASSERT_TRUE(enabled("Tab6BBUpdateRecord"));
    {
        // Yes to the modified-record question. The preview still carries the unsaved edits.
        Answers answers({u"BBAction1"_s});
        choose("Tab6BBTasks", 2);
        EXPECT_EQ(answers.asked(), QStringList{u"Important information - please confirm !"_s});
    }
    // The page is usable at once, the form showing the stored texts again.
    EXPECT_TRUE(enabled("Tab6BBTasks"));
    // The form shows the stored subject again, while the mail sent carries the edited one.
    EXPECT_EQ(text("Tab6TFRecordGoodbyeSubject"), u"German GoodbyeSubject"_s);
    EXPECT_EQ(text("Tab6STStatus"), u"Record successfully updated."_s);
    // The progress window's title shows that this send is a preview.
    EXPECT_TRUE(
        window->background().engines().WThreadSendMailingInfo->windowTitle().endsWith(u" - Send Preview"_s));

    // The send thread's poll timer stops once sending is over. Waiting for that first leaves the
    // mailbox check below with a finished send.
    ui::PollTimer *timer = window->background().timer(u"TimerThreadSendMailing"_s);
    ASSERT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }, 60000)) << logText().toStdString();
    ASSERT_TRUE(peers->waitForMailboxCount(1)) << logText().toStdString();
    const QByteArray raw = peers->mailboxMessages().constFirst();
    // The preview goes to the administrator's address.
    EXPECT_TRUE(raw.contains("owner@zelt.test"));
    EXPECT_TRUE(raw.contains("Farewell from the list")) << raw.toStdString();
    // Neither attachment's name appears, and there is no HTML part.
    EXPECT_FALSE(raw.contains("leftover.txt"));
    EXPECT_FALSE(raw.contains("agenda.txt"));
    EXPECT_FALSE(raw.contains("text/html"));
    // The staging folder is emptied, while the mailing page's folder keeps its file.
    EXPECT_TRUE(filesIn(u"ActiveMailing/Attachments"_s).isEmpty());
    EXPECT_EQ(filesIn(u"NewMailing/Attachments"_s), QStringList{u"agenda.txt"_s});

    // A preview while the send engine still counts as busy: the notice, the form not read back.
    EngineRegistry::instance().setActive(EngineMember::SocketSendMailing, true);
    control<QLineEdit>("Tab6TFRecordGoodbyeSubject")->setText(u"Edited"_s);
    {
        // One answer for the modified-record question and one for the busy notice. Only the last
        // question is checked.
        Answers answers({u"BBAction1"_s, u"BBAction"_s});
        choose("Tab6BBTasks", 2);
        EXPECT_EQ(answers.asked().last(), u"Currently running an other task !"_s);
    }
    EXPECT_EQ(text("Tab6TFRecordGoodbyeSubject"), u"Edited"_s);
    EXPECT_TRUE(enabled("Tab6BBTasks"));
    // Still one message: the refused preview sent nothing.
    EXPECT_EQ(peers->mailboxCount(), 1);
}

} // namespace
} // namespace zelt::test
