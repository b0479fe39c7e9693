#include "dialogs_fixture.h"

#include "storage/contents/page_rows.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/dialogs/wadd_list.h"
#include "ui/dialogs/wadd_user_profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using zelt::test::column;
using zelt::test::comboRows;
using zelt::test::settle;
using zelt::ui::ListBox;

namespace {

QColor statusColour(const QLabel *status)
{
    return status->palette().color(QPalette::WindowText);
}

class AddList : public zelt::test::DialogsTest
{
protected:
    WAddList &dialog() { return WAddList::open(); }
    void type(WAddList &w, const QString &label)
    {
        w.control<QLineEdit>(u"TFRecordLabel"_s)->setText(label);
    }
    void save(WAddList &w) { QTest::mouseClick(w.control<QWidget>(u"BBAddRecord"_s), Qt::LeftButton); }
    QString status(WAddList &w) { return w.control<QLabel>(u"STStatus"_s)->text(); }
    qint64 lists() { return App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists"_s); }
};

TEST_F(AddList, AddsTheListToItsTableThePagesAndTheMailingPopup)
{
    addList(u"Alpha"_s, u"first"_s);
    addLanguage(u"English"_s);
    openMain();
    WAddList &w = dialog();
    EXPECT_TRUE(w.buildProblems().isEmpty()) << w.buildProblems().join(u"; "_s).toStdString();
    EXPECT_FALSE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
    QTest::keyClicks(w.control<QLineEdit>(u"TFRecordLabel"_s), u"Zeta"_s);
    EXPECT_TRUE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
    w.control<QPlainTextEdit>(u"TAListDescription"_s)->setPlainText(u"Line 1\nLine 2"_s);
    // The internal-list switch disables the options and keeps their ticks; they are stored as ticked.
    w.control<QCheckBox>(u"CBOptionsSendGoodbye"_s)->setChecked(false);
    w.control<QCheckBox>(u"CBInternalList"_s)->setChecked(true);
    EXPECT_FALSE(w.control<QWidget>(u"CBOptionsSendWelcome"_s)->isEnabled());
    EXPECT_TRUE(w.control<QCheckBox>(u"CBOptionsSendWelcome"_s)->isChecked());
    save(w);
    settle();
    EXPECT_EQ(WAddList::current(), nullptr);

    zelt::sql::RecordSet row = App::DBMailingLists().select(u"SELECT * FROM Lists WHERE Label = 'Zeta'"_s);
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.field(u"Description"_s), u"Line 1\nLine 2"_s);
    EXPECT_EQ(row.field(u"InternalList"_s), u"TRUE"_s);
    EXPECT_EQ(row.field(u"SendWelcomeMail"_s), u"TRUE"_s);
    EXPECT_EQ(row.field(u"SendGoodbyeMail"_s), u"FALSE"_s);
    EXPECT_EQ(row.field(u"RequireOptOut"_s), u"TRUE"_s);
    EXPECT_FALSE(row.field(u"AdditionDate"_s).isEmpty());
    EXPECT_EQ(row.field(u"AdditionDate"_s), row.field(u"UpdateDate"_s));

    auto *page = mainControl<ListBox>("Tab4LBRecords");
    EXPECT_EQ(column(page, 1), (QStringList{u"Alpha"_s, u"Zeta"_s}));
    EXPECT_EQ(column(page, 0), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(column(page, 2).last(), u"Line 1\nLine 2"_s);
    EXPECT_EQ(mainControl<QLabel>("Tab4STDBContents")->text(), u"2 records in database."_s);
    auto *mailingLists = mainControl<QComboBox>("Tab2PMMailingList");
    EXPECT_EQ(comboRows(mailingLists), (QStringList{u"Alpha"_s, u"Zeta"_s}));
    EXPECT_EQ(mailingLists->currentIndex(), -1);
    // The profiles page offers the new list.
    EXPECT_EQ(column(mainControl<ListBox>("Tab3LBRecordLists"), 0), (QStringList{u"Alpha"_s, u"Zeta"_s}));
    EXPECT_EQ(comboRows(mainControl<QComboBox>("Tab9PMImportList")), (QStringList{u"Alpha"_s, u"Zeta"_s}));
}

TEST_F(AddList, TheFirstListCountsAsOneRecord)
{
    openMain();
    WAddList &w = dialog();
    type(w, u"News"_s);
    save(w);
    EXPECT_EQ(mainControl<QLabel>("Tab4STDBContents")->text(), u"1 record in database."_s);
}

TEST_F(AddList, RefusesMalformedAndTakenLabelsBeforeWriting)
{
    addList(u"Alpha"_s);
    openMain();
    const std::pair<QString, QString> cases[] = {
        {u"two words"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"a-b"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"a_b"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"a.b"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"Caf\u00e9"_s, SayProject::StatusKeyFieldInvalidFormat()},
        // The Kelvin sign and the long s fold to ASCII letters in a case-blind match.
        {u"\u212Aelvin"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"Ne\u017Fs"_s, SayProject::StatusKeyFieldInvalidFormat()},
        {u"O'Brien"_s, SayProject::StatusKeyFieldInvalidFormat()},
        // A label is taken whatever its letter case.
        {u"Alpha"_s, WAddList::SayStatusExistingRecord()},
        {u"alpha"_s, WAddList::SayStatusExistingRecord()},
        {u"ALPHA"_s, WAddList::SayStatusExistingRecord()},
    };
    WAddList &w = dialog();
    for (const auto &[label, refusal] : cases) {
        type(w, label);
        save(w);
        EXPECT_EQ(status(w), refusal) << label.toStdString();
        EXPECT_EQ(statusColour(w.control<QLabel>(u"STStatus"_s)), QColor(255, 0, 0));
        EXPECT_TRUE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
        EXPECT_EQ(lists(), 1);
    }
    EXPECT_EQ(WAddList::current(), &w);
    // The next edit clears the refusal.
    type(w, u"Beta"_s);
    EXPECT_TRUE(status(w).isEmpty());
    // An empty label keeps Save disabled.
    type(w, QString());
    EXPECT_FALSE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
}

TEST_F(AddList, DatabaseFailuresAreLoggedAndLeaveEverythingAsItWas)
{
    addList(u"Alpha"_s);
    openMain();
    // An insert the engine refuses, then a duplicate test that cannot read its table.
    ASSERT_TRUE(App::DBMailingLists().execute(
        u"CREATE TRIGGER RefuseLists BEFORE INSERT ON Lists BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    ASSERT_TRUE(App::DBMailingLists().commit());
    WAddList &w = dialog();
    type(w, u"Beta"_s);
    save(w);
    EXPECT_EQ(status(w), SayProject::StatusRecordAdditionFailed());
    EXPECT_TRUE(zelt::test::logText().contains(u"WAddList.BBAddRecord.Action: DB engine error... "_s));
    EXPECT_EQ(lists(), 1);
    EXPECT_EQ(column(mainControl<ListBox>("Tab4LBRecords"), 1), QStringList{u"Alpha"_s});
    EXPECT_FALSE(App::DBMailingLists().inTransaction());

    ASSERT_TRUE(App::DBMailingLists().execute(u"DROP TRIGGER RefuseLists"_s));
    ASSERT_TRUE(App::DBMailingLists().execute(u"ALTER TABLE Lists RENAME TO ListsGone"_s));
    ASSERT_TRUE(App::DBMailingLists().commit());
    save(w);
    EXPECT_EQ(status(w), SayProject::StatusRecordAdditionFailed());
    EXPECT_EQ(WAddList::current(), &w);
    EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM ListsGone"_s), 1);
}

TEST_F(AddList, ClosingAsksOnlyAboutUnsavedInput)
{
    openMain();
    // Untouched: Cancel closes without a question.
    QTest::mouseClick(dialog().control<QWidget>(u"BBCancel"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(WAddList::current(), nullptr);

    // Typed and deleted again still counts as input; "No, go back" keeps it, "Yes" discards it.
    WAddList &w = dialog();
    type(w, u"N"_s);
    type(w, QString());
    {
        auto answer = zelt::test::clickInNextModal(u"BBAction2"_s);
        w.close();
        EXPECT_EQ(answer->seen(), u"WGenericTwoButtonDialogue"_s);
    }
    settle();
    ASSERT_EQ(WAddList::current(), &w);
    type(w, u"Kept"_s);
    // A second opening brings the same window with its input.
    EXPECT_EQ(&dialog(), &w);
    EXPECT_EQ(w.control<QLineEdit>(u"TFRecordLabel"_s)->text(), u"Kept"_s);
    {
        auto answer = zelt::test::clickInNextModal(u"BBAction1"_s);
        QTest::mouseClick(w.control<QWidget>(u"BBCancel"_s), Qt::LeftButton);
    }
    settle();
    EXPECT_EQ(WAddList::current(), nullptr);
    // The next opening starts empty; with the application quitting it closes without a question.
    WAddList &fresh = dialog();
    EXPECT_TRUE(fresh.control<QLineEdit>(u"TFRecordLabel"_s)->text().isEmpty());
    type(fresh, u"Lost"_s);
    App::DataExchange().set(u"ForcedQuit"_s, true);
    fresh.close();
    settle();
    EXPECT_EQ(WAddList::current(), nullptr);
}

class AddUserProfile : public zelt::test::DialogsTest
{
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        addList(u"News"_s);
        addList(u"Tech"_s);
        addList(u"Arts"_s);
        addLanguage(u"English"_s);
        addLanguage(u"German"_s);
    }
    WAddUserProfile &dialog() { return WAddUserProfile::open(); }
    void set(WAddUserProfile &w, const char *field, const QString &text)
    {
        w.control<QLineEdit>(QString::fromLatin1(field))->setText(text);
    }
    void choose(WAddUserProfile &w, int language, int status)
    {
        w.control<QComboBox>(u"PMRecordLanguage"_s)->setCurrentIndex(language);
        w.control<QComboBox>(u"PMRecordStatus"_s)->setCurrentIndex(status);
    }
    void save(WAddUserProfile &w) { QTest::mouseClick(w.control<QWidget>(u"BBAddRecord"_s), Qt::LeftButton); }
    qint64 profiles() { return App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles"_s); }
};

TEST_F(AddUserProfile, OffersTheTablesAndIsReadyWithAddressLanguageAndStatus)
{
    WAddUserProfile &w = dialog();
    EXPECT_TRUE(w.buildProblems().isEmpty()) << w.buildProblems().join(u"; "_s).toStdString();
    // The engine's order, which its label index gives.
    EXPECT_EQ(column(w.control<ListBox>(u"LBRecordLists"_s), 0), (QStringList{u"Arts"_s, u"News"_s, u"Tech"_s}));
    EXPECT_EQ(comboRows(w.control<QComboBox>(u"PMRecordLanguage"_s)), (QStringList{u"English"_s, u"German"_s}));
    EXPECT_EQ(comboRows(w.control<QComboBox>(u"PMRecordStatus"_s)),
              (QStringList{u"Active"_s, u"Disabled"_s, u"Blocked"_s}));
    EXPECT_FALSE(w.FlagUnsavedModifications());
    auto *save = w.control<QWidget>(u"BBAddRecord"_s);
    EXPECT_FALSE(save->isEnabled());
    set(w, "TFRecordEMail", u" "_s);
    EXPECT_FALSE(save->isEnabled());
    w.control<QComboBox>(u"PMRecordLanguage"_s)->setCurrentIndex(0);
    EXPECT_FALSE(save->isEnabled());
    w.control<QComboBox>(u"PMRecordStatus"_s)->setCurrentIndex(0);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(w.FlagUnsavedModifications());

    // Only the width follows: the first row keeps its proportions, the third custom field is wider.
    EXPECT_EQ(w.control<QWidget>(u"TFRecordEMail"_s)->width(), 308);
    EXPECT_EQ(w.control<QWidget>(u"TFRecordFirstName"_s)->width(), 204);
    w.resize(1200, w.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(w.contentArea()->height(), 231);
    EXPECT_EQ(w.control<QWidget>(u"TFRecordEMail"_s)->width(), int(1116 * 37.7451 / 100));
    EXPECT_EQ(w.control<QWidget>(u"TFRecordCustom3"_s)->width(),
              w.control<QWidget>(u"STRecordCustom3"_s)->width() + 1);
    EXPECT_EQ(w.control<QWidget>(u"BBCancel"_s)->mapTo(w.contentArea(), QPoint()).x(), 736 + 300);
}

TEST_F(AddUserProfile, StoresTheProfileAndListsItAsTheRefillWould)
{
    openMain();
    WAddUserProfile &w = dialog();
    set(w, "TFRecordEMail", u"Jane.Doe@Example.com"_s);
    set(w, "TFRecordLastName", u"Doe"_s);
    set(w, "TFRecordCustom6", u"six"_s);
    choose(w, 1, 1);
    auto *lists = w.control<ListBox>(u"LBRecordLists"_s);
    // Selected in the order Tech, Arts: stored in the list's row order.
    for (int row : {2, 0})
        lists->selectionModel()->select(lists->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    save(w);
    settle();
    EXPECT_EQ(WAddUserProfile::current(), nullptr);

    zelt::sql::RecordSet row = App::DBUserProfiles().select(u"SELECT * FROM UserProfiles"_s);
    ASSERT_EQ(row.rowCount(), 1);
    const QString date = row.field(u"AdditionDate"_s);
    EXPECT_EQ(row.field(u"EMailAddress"_s), u"Jane.Doe@Example.com"_s);
    EXPECT_EQ(row.field(u"SubscribedLists"_s), u"Arts,OK,"_s + date + u"|Tech,OK,"_s + date + u'|');
    EXPECT_EQ(row.field(u"Language"_s), u"German"_s);
    EXPECT_EQ(row.field(u"ProfileStatus"_s), u"DISABLED"_s);
    EXPECT_EQ(row.field(u"Deliverability"_s), u"100"_s);
    EXPECT_EQ(row.field(u"CustomField6"_s), u"six"_s);
    EXPECT_EQ(row.field(u"UpdateDate"_s), date);

    // The page's new row equals the row a refill builds (no blank before a lone last name).
    const zelt::storage::contents::PageRows refill = zelt::storage::contents::userProfilesRows(App::DBUserProfiles());
    ASSERT_TRUE(refill.ok);
    auto *page = mainControl<ListBox>("Tab3LBRecords");
    ASSERT_EQ(page->records()->rowCount(), 1);
    const auto added = page->records()->row(0);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(added.at(c).text, refill.rows.at(0).at(c).text) << c;
        EXPECT_EQ(added.at(c).tag, refill.rows.at(0).at(c).tag) << c;
    }
    EXPECT_EQ(added.at(2).text, u"Doe"_s);
    EXPECT_EQ(added.at(4).text, u"Arts -> Okay | Tech -> Okay"_s);
    EXPECT_EQ(mainControl<QLabel>("Tab3STDBContents")->text(), u"1 record in database."_s);
    EXPECT_TRUE(mainControl<QWidget>("Tab3PMFilterTarget")->isEnabled());
    EXPECT_TRUE(mainControl<QWidget>("Tab3PMFilterOperator")->isEnabled());
}

TEST_F(AddUserProfile, RefusesMalformedAndTakenAddresses)
{
    addProfile({.email = u"jane@example.com"_s});
    WAddUserProfile &w = dialog();
    choose(w, 0, 0);
    const std::pair<QString, QString> cases[] = {
        {u" a@b.c"_s, SayProject::StatusInvalidAddressFormat()},
        {u"a@b.c "_s, SayProject::StatusInvalidAddressFormat()},
        {u"a..b@c.d"_s, SayProject::StatusInvalidAddressFormat()},
        {u"a b@c.d"_s, SayProject::StatusInvalidAddressFormat()},
        {u"a@b@c.d"_s, SayProject::StatusInvalidAddressFormat()},
        {u"a@bcd"_s, SayProject::StatusInvalidAddressFormat()},
        {u"a@b.c\n"_s, SayProject::StatusInvalidAddressFormat()},
        {u"\u212A@b.c"_s, SayProject::StatusInvalidAddressFormat()},
        {u"\"x\"@b.c"_s, SayProject::StatusInvalidAddressFormat()},
        // Letter case alone does not make another subscriber.
        {u"JANE@Example.COM"_s, WAddUserProfile::SayStatusExistingRecord()},
        {u"jane@example.com"_s, WAddUserProfile::SayStatusExistingRecord()},
    };
    for (const auto &[address, refusal] : cases) {
        set(w, "TFRecordEMail", address);
        save(w);
        EXPECT_EQ(w.control<QLabel>(u"STStatus"_s)->text(), refusal) << address.toStdString();
        EXPECT_TRUE(w.control<QWidget>(u"BBAddRecord"_s)->isEnabled());
    }
    EXPECT_EQ(profiles(), 1);
    // Capitals and every sign a dot-atom local part may hold pass and are stored as typed.
    set(w, "TFRecordEMail", u"New.One+news'x@Example.COM"_s);
    save(w);
    EXPECT_EQ(profiles(), 2);
    EXPECT_EQ(App::DBUserProfiles().count(
                  u"SELECT COUNT(*) FROM UserProfiles WHERE EMailAddress = 'New.One+news''x@Example.COM'"_s),
              1);
}

TEST_F(AddUserProfile, ActiveProfilesShowTheirScore)
{
    addProfile({.email = u"old@example.com"_s});
    openMain();
    WAddUserProfile &w = dialog();
    set(w, "TFRecordEMail", u"new@example.com"_s);
    set(w, "TFRecordFirstName", u"Ann"_s);
    set(w, "TFRecordLastName", u"Lee"_s);
    choose(w, 0, 0);
    save(w);
    auto *page = mainControl<ListBox>("Tab3LBRecords");
    ASSERT_EQ(page->records()->rowCount(), 2);
    const auto added = page->records()->row(1);
    EXPECT_EQ(added.at(0).text, u"OK 100\u00b0"_s);
    EXPECT_EQ(added.at(2).text, u"Ann Lee"_s);
    EXPECT_TRUE(added.at(4).text.isEmpty());
    EXPECT_EQ(mainControl<QLabel>("Tab3STDBContents")->text(), u"2 records in database."_s);
}

} // namespace
