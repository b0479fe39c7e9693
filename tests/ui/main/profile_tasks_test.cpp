// The profiles page's tasks menu on the real main window over real encrypted files: entries chosen
// from the menu, pickers and questions answered, then the stored profiles, the marked rows (equal to a
// refill's), the reloaded form, the status line and the tasks button.

#include "record_form_fixture.h"

#include "engines/engine_registry.h"
#include "storage/contents/page_rows.h"
#include "storage/date_time.h"
#include "ui/common/controls.h"
#include "ui/common/record_pickers.h"

#include <QMenu>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;
using zelt::ui::ListBox;
using zelt::ui::MenuButton;

namespace {

using namespace zelt::test;

const QString kOld = u"2010-01-01 10:00:00"_s;
const QString kWait = u"Accessing the database; please wait..."_s;
const QString kDone = u"Marked profiles successfully modified."_s;
const QString kModified = u"Important information - please confirm !"_s;

// Answers the pickers as scripted and notes which were asked.
class ScriptedPickers : public zelt::ui::RecordPickers
{
public:
    std::optional<QStringList> lists;
    std::optional<QString> language;
    std::optional<int> status;
    QStringList asked;

    std::optional<QStringList> userProfilesLists(QWidget *) override { return note(u"lists"_s, lists); }
    std::optional<QString> userProfilesLanguage(QWidget *) override { return note(u"language"_s, language); }
    std::optional<int> userProfilesStatus(QWidget *) override { return note(u"status"_s, status); }
    std::optional<QString> duplicateList(QWidget *) override { return std::nullopt; }
    std::optional<QString> mergeList(QWidget *) override { return std::nullopt; }
    std::optional<QString> replaceLanguage(QWidget *, const QString &) override { return std::nullopt; }

private:
    template <typename T> T note(const QString &picker, const T &answer)
    {
        asked.append(picker);
        return answer;
    }
};

class ProfileTasks : public RecordFormWindow
{
protected:
    void SetUp() override
    {
        RecordFormWindow::SetUp();
        zelt::ui::setRecordPickers(&pickers);
        addLanguage(u"English"_s);
        addLanguage(u"Deutsch"_s);
    }
    void TearDown() override
    {
        zelt::ui::setRecordPickers(nullptr);
        EngineRegistry::instance().reset();
        RecordFormWindow::TearDown();
    }
    void openOnProfiles()
    {
        open();
        window->TPContents()->setValue(2);
        QApplication::processEvents();
    }
    ListBox *list() const { return control<ListBox>("Tab3LBRecords"); }
    int rowOf(const QString &email) const
    {
        return int(column(list(), 1).indexOf(email));
    }
    void clickProfile(const QString &email) const
    {
        const QRect cell = list()->visualRect(list()->model()->index(rowOf(email), 1));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void mark(const QStringList &emails) const
    {
        QList<int> rows;
        for (const QString &email : emails)
            rows.append(rowOf(email));
        selectRows("Tab3LBRecords", rows);
    }
    void chooseTask(int entry) const
    {
        control<MenuButton>("Tab3BBTasks")->menu()->actions().at(entry)->trigger();
    }
    static QString stored(const QString &email, const char *columnName)
    {
        QString value = u"<no row>"_s;
        App::DBUserProfiles().selectTexts(u"SELECT "_s + QLatin1String(columnName) +
                                              u" FROM UserProfiles WHERE EMailAddress = ?"_s,
                                          {email}, [&value](const QString *columns) { value = columns[0]; });
        return value;
    }
    // Every row of the list equals the row a refill builds from what is stored now.
    void expectRowsAsRefilled() const
    {
        const auto refill = zelt::storage::contents::userProfilesRows(App::DBUserProfiles());
        ASSERT_TRUE(refill.ok);
        ASSERT_EQ(list()->records()->rowCount(), refill.rows.size());
        for (const auto &row : refill.rows) {
            const int at = int(column(list(), 1).indexOf(row.at(1).text));
            ASSERT_GE(at, 0);
            EXPECT_EQ(list()->records()->row(list()->modelRow(at)), row) << row.at(1).text.toStdString();
        }
    }
    QStringList markedEmails() const
    {
        QStringList emails;
        for (const QModelIndex &index : list()->selectionModel()->selectedRows(1))
            emails.append(index.data().toString());
        emails.sort();
        return emails;
    }

    ScriptedPickers pickers;
};

// Each entry through the menu: its dialog, the marked profiles written (others not), every marked row
// rebuilt as a refill builds it, the marks kept, the shown profile reloaded and the success text.
TEST_F(ProfileTasks, eachEntryWritesTheMarkedProfilesAndRebuildsTheirRows)
{
    const QString d = u"2020-02-02 02:02:02"_s;
    const struct
    {
        int entry;
        QStringList answers; // confirmation questions
        const char *column;
        QString before, after;
    } cases[] = {
        {0, {}, "SubscribedLists", u"News,OK,"_s + d + u"|Sport,OPTIN,"_s + d + u"|"_s, u"Sport,OK,<T>|Tech,OK,<T>|"_s},
        {1, {}, "Language", u"English"_s, u"Deutsch"_s},
        {2, {}, "ProfileStatus", u"OK"_s, u"BLOCKED"_s},
        {3, {u"BBAction1"_s}, "SubscribedLists", u"Sport,OPTIN,"_s + d + u"|Jazz,OPTOUT,"_s + d + u"|"_s,
         u"Sport,OK,<T>|Jazz,OPTOUT,"_s + d + u"|"_s},
        {4, {u"BBAction1"_s}, "SubscribedLists", u"Sport,OPTIN,"_s + d + u"|Jazz,OPTOUT,"_s + d + u"|"_s,
         u"Jazz,OPTOUT,"_s + d + u"|"_s},
        {5, {}, "Deliverability", u"-1"_s, u"100"_s},
    };
    pickers.lists = QStringList{u"Sport"_s, u"Tech"_s};
    pickers.language = u"Deutsch"_s;
    pickers.status = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        window.reset();
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        ASSERT_TRUE(App::DBUserProfiles().commit());
        for (const char *email : {"a@x.org", "b@x.org", "c@x.org"}) {
            const bool disabled = QByteArray(c.column) == "Deliverability";
            addProfile({.email = QString::fromLatin1(email),
                        .status = disabled ? u"DISABLED"_s : u"OK"_s,
                        .deliverability = disabled ? u"-1"_s : u"87"_s,
                        .subscribedLists = QByteArray(c.column) == "SubscribedLists" ? c.before : QString(),
                        .language = QByteArray(c.column) == "Language" ? c.before : u"English"_s});
        }
        openOnProfiles();
        clickProfile(u"b@x.org"_s);
        mark({u"a@x.org"_s, u"b@x.org"_s});

        const QString before = zelt::storage::sqlDateTimeNow();
        {
            Answers answers(c.answers);
            chooseTask(c.entry);
            EXPECT_EQ(answers.asked().size(), c.answers.size());
        }
        const QString taskTime = stored(u"a@x.org"_s, "UpdateDate");
        EXPECT_GE(taskTime, before);
        QString after = c.after;
        after.replace(u"<T>"_s, taskTime);
        for (const char *email : {"a@x.org", "b@x.org"})
            EXPECT_EQ(stored(QString::fromLatin1(email), c.column), after) << email;
        EXPECT_EQ(stored(u"b@x.org"_s, "UpdateDate"), taskTime);
        EXPECT_EQ(stored(u"c@x.org"_s, c.column), c.before);
        EXPECT_EQ(stored(u"c@x.org"_s, "UpdateDate"), kOld);
        expectRowsAsRefilled();
        EXPECT_EQ(markedEmails(), (QStringList{u"a@x.org"_s, u"b@x.org"_s}));
        EXPECT_EQ(key("TabUserProfiles"), u"b@x.org"_s);
        EXPECT_EQ(text("Tab3STStatus"), kDone);
        EXPECT_TRUE(enabled("Tab3BBTasks"));
    }
}

// The state cell the status and rate entries leave: the stored word with tag -1 for a profile that
// is not active (even at rate 100), "OK <rate>°" with the rate as tag for an active one. The status
// entry changes the status alone: a profile disabled and made active again keeps its rate.
TEST_F(ProfileTasks, statusAndRateEntriesShowTheStoredStateInTheRow)
{
    addProfile({.email = u"on@x.org"_s, .deliverability = u"87"_s});
    addProfile({.email = u"off@x.org"_s, .status = u"DISABLED"_s, .deliverability = u"-1"_s});
    openOnProfiles();
    clickProfile(u"on@x.org"_s);
    const auto state = [this](const QString &email) {
        const auto cell = list()->records()->row(list()->modelRow(rowOf(email))).at(0);
        return cell.text + u" / "_s + cell.tag.toString();
    };

    mark({u"on@x.org"_s, u"off@x.org"_s});
    pickers.status = 1;
    chooseTask(2);
    EXPECT_EQ(state(u"on@x.org"_s), u"DISABLED / -1"_s);
    EXPECT_EQ(stored(u"on@x.org"_s, "Deliverability"), u"87"_s);

    mark({u"on@x.org"_s});
    pickers.status = 0;
    chooseTask(2);
    EXPECT_EQ(state(u"on@x.org"_s), u"OK 87\u00B0 / 87"_s);
    EXPECT_EQ(stored(u"on@x.org"_s, "Deliverability"), u"87"_s);

    mark({u"on@x.org"_s, u"off@x.org"_s});
    pickers.status = 2;
    chooseTask(2);
    chooseTask(5);
    EXPECT_EQ(state(u"off@x.org"_s), u"BLOCKED / -1"_s);
    EXPECT_EQ(stored(u"off@x.org"_s, "Deliverability"), u"100"_s);
    EXPECT_EQ(stored(u"on@x.org"_s, "Deliverability"), u"100"_s);
    expectRowsAsRefilled();
}

// Cancelling an entry's own dialog changes nothing, not even the status line, and gives the button back.
TEST_F(ProfileTasks, aCancelledDialogChangesNothing)
{
    addProfile({.email = u"a@x.org"_s, .subscribedLists = u"News,OPTIN,"_s + kOld + u"|"_s});
    openOnProfiles();
    clickProfile(u"a@x.org"_s);
    mark({u"a@x.org"_s});
    const QString status = text("Tab3STStatus");
    for (int entry : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(entry);
        pickers.asked.clear();
        Answers answers({u"BBAction2"_s});
        chooseTask(entry);
        EXPECT_EQ(pickers.asked.size() + answers.asked().size(), 1);
        EXPECT_EQ(stored(u"a@x.org"_s, "UpdateDate"), kOld);
        EXPECT_EQ(text("Tab3STStatus"), status);
        EXPECT_TRUE(enabled("Tab3BBTasks"));
    }
}

// The modified-record question comes only while Save is enabled; Cancel ends the entry before its
// dialog, Proceed runs it and the reload drops the edits. Edits that Save cannot take (a required field
// emptied) are dropped without a question.
TEST_F(ProfileTasks, theModifiedRecordQuestionComesOnlyWhileSaveIsEnabled)
{
    addProfile({.email = u"a@x.org"_s, .firstName = u"Ann"_s});
    openOnProfiles();
    clickProfile(u"a@x.org"_s);
    mark({u"a@x.org"_s});
    auto *firstName = control<QLineEdit>("Tab3TFRecordFirstName");
    firstName->setFocus();
    QTest::keyClicks(firstName, u"x"_s);
    ASSERT_TRUE(enabled("Tab3BBUpdateRecord"));
    {
        Answers answers({u"BBAction2"_s});
        chooseTask(1);
        EXPECT_EQ(answers.asked(), QStringList{kModified});
    }
    EXPECT_TRUE(pickers.asked.isEmpty());
    EXPECT_EQ(text("Tab3TFRecordFirstName"), u"Annx"_s);
    EXPECT_TRUE(enabled("Tab3BBTasks"));
    {
        Answers answers({u"BBAction1"_s});
        chooseTask(5);
        EXPECT_EQ(answers.asked(), QStringList{kModified});
    }
    EXPECT_EQ(text("Tab3TFRecordFirstName"), u"Ann"_s);
    EXPECT_FALSE(unsaved("TabUserProfiles"));
    EXPECT_EQ(text("Tab3STStatus"), kDone);

    auto *email = control<QLineEdit>("Tab3TFRecordEMail");
    email->setFocus();
    email->selectAll();
    QTest::keyClick(email, Qt::Key_Delete);
    ASSERT_FALSE(enabled("Tab3BBUpdateRecord"));
    {
        Answers answers({});
        chooseTask(5);
        EXPECT_TRUE(answers.asked().isEmpty());
    }
    EXPECT_EQ(text("Tab3TFRecordEMail"), u"a@x.org"_s);
    EXPECT_EQ(text("Tab3STStatus"), kDone);
}

// A running engine refuses the entry before anything is asked; a database error leaves every profile
// and row as it was, logs the error, keeps the please-wait text and gives the button back.
TEST_F(ProfileTasks, aBusyEngineOrADatabaseErrorLeavesEverythingAsItWas)
{
    for (const char *email : {"a@x.org", "b@x.org"})
        addProfile({.email = QString::fromLatin1(email), .deliverability = u"55"_s});
    openOnProfiles();
    clickProfile(u"a@x.org"_s);
    mark({u"a@x.org"_s, u"b@x.org"_s});
    const QStringList rowsBefore = column(list(), 0);

    EngineRegistry::instance().setActive(EngineMember::ThreadSendMailing, true);
    {
        Answers answers({u"BBAction"_s});
        chooseTask(0);
        EXPECT_EQ(answers.asked(), QStringList{u"Currently running an other task !"_s});
    }
    EXPECT_TRUE(pickers.asked.isEmpty());
    EngineRegistry::instance().reset();

    ASSERT_TRUE(App::DBUserProfiles().execute(
        u"CREATE TRIGGER RefuseB BEFORE UPDATE ON UserProfiles WHEN OLD.EMailAddress = 'b@x.org' "
        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s));
    ASSERT_TRUE(App::DBUserProfiles().commit());
    chooseTask(5);
    for (const char *email : {"a@x.org", "b@x.org"}) {
        EXPECT_EQ(stored(QString::fromLatin1(email), "Deliverability"), u"55"_s) << email;
        EXPECT_EQ(stored(QString::fromLatin1(email), "UpdateDate"), kOld) << email;
    }
    EXPECT_EQ(column(list(), 0), rowsBefore);
    EXPECT_EQ(text("Tab3STStatus"), kWait);
    EXPECT_TRUE(enabled("Tab3BBTasks"));
    EXPECT_TRUE(logText().contains(
        u"Error | WMain.Tab3BBTasks.Action: DB engine error... 19: refused by test"_s))
        << logText().toStdString();
}

} // namespace
