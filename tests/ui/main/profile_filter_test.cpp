// The profile page's filter row on the real main window over real encrypted files: the operators
// offered per target, Search following the text, searches with their values bound (wildcards kept,
// quotes harmless, whole numbers for greater/less than), the no-match notice, the predefined filters
// and "Show all records".

#include "record_form_fixture.h"

#include "ui/common/controls.h"

#include <QDateTime>
#include <QMenu>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using zelt::ui::ListBox;

namespace {

using namespace zelt::test;

// Headline of the notice shown when a search finds nothing. Answers records headlines, so a
// no-match is checked by comparing its asked() with this single entry.
const QString kNoMatch = u"Database search results"_s;

// Fixture for the profile page's filter row. Its helpers find the page's controls by object name
// and drive them as a user would, through clicks, typed keys and menu actions.
class ProfileFilter : public RecordFormWindow
{
protected:
    void openOnProfiles()
    {
        open();
        // Index 2 of the contents pager is the profiles page. processEvents lets the page switch
        // finish before any helper looks up its controls.
        window->TPContents()->setValue(2);
        QApplication::processEvents();
    }
    // Picks an entry by its exact text. If the text is missing, the fatal assertion returns from
    // this helper only and the calling test goes on, with the failure already recorded.
    void choose(const char *popup, const QString &entry)
    {
        auto *menu = control<QComboBox>(popup);
        const int index = menu->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        menu->setCurrentIndex(index);
    }
    // Selects all and deletes so earlier text never stays in front of the new text. The text is
    // then typed key by key, so the handlers that enable and disable Search run as they do for a
    // user.
    void typeSearch(const QString &text)
    {
        auto *field = control<QLineEdit>("Tab3TFFilterSearch");
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Searches target/operator/text; the addresses the list then shows, sorted.
    QStringList search(const QString &target, const QString &condition, const QString &text)
    {
        // The target is chosen before the operator because choosing a target refills the operator
        // list and resets it to its first entry; the reverse order would lose the operator just
        // picked.
        choose("Tab3PMFilterTarget", target);
        choose("Tab3PMFilterOperator", condition);
        typeSearch(text);
        QTest::mouseClick(control<QAbstractButton>("Tab3BBFilterSearch"), Qt::LeftButton);
        return shown();
    }
    QStringList shown() const
    {
        // Column 1 holds the e-mail addresses. Sorting makes the comparisons independent of the
        // list's row order.
        QStringList emails = column(control<ListBox>("Tab3LBRecords"), 1);
        std::sort(emails.begin(), emails.end());
        return emails;
    }
    void choosePredefined(int row)
    {
        // Triggers the row-th menu action directly, without opening the popup. Rows follow the
        // entry order checked in predefinedFiltersFindTheirProfiles.
        auto *button = control<zelt::ui::MenuButton>("Tab3BBFilterActions");
        button->menu()->actions().at(row)->trigger();
    }
};

TEST_F(ProfileFilter, eachTargetOffersItsOperatorsAndSearchFollowsTheText)
{
    addProfile({.email = u"a@x.org"_s});
    openOnProfiles();
    EXPECT_TRUE(enabled("Tab3PMFilterTarget"));
    // Search starts disabled because the search text is empty.
    EXPECT_FALSE(enabled("Tab3BBFilterSearch"));
    auto *operators = control<QComboBox>("Tab3PMFilterOperator");
    // Text targets offer all five operators. Numeric and list targets offer only the subsets
    // listed below.
    const QStringList text{u"contains"_s, u"does not contain"_s, u"is equal to"_s, u"begins with"_s,
                           u"ends with"_s};
    const struct
    {
        QString target;
        QStringList offered;
    } cases[] = {
        {u"Deliverability"_s, {u"is equal to"_s, u"greater than"_s, u"less than"_s}},
        {u"Subscribed lists"_s, {u"contains"_s, u"does not contain"_s, u"is equal to"_s}},
        {u"Custom field 4"_s, text},
        {u"Language"_s, {u"contains"_s, u"does not contain"_s, u"is equal to"_s}},
        {u"E-mail address"_s, text},
    };
    for (const auto &c : cases) {
        // Moving the operator to its last entry first makes the check below prove that a target
        // switch resets it to the first entry, not that it happened to be there already.
        operators->setCurrentIndex(operators->count() - 1);
        choose("Tab3PMFilterTarget", c.target);
        EXPECT_EQ(popupRows(operators), c.offered) << c.target.toStdString();
        EXPECT_EQ(operators->currentIndex(), 0) << c.target.toStdString();
    }

    // One typed character enables Search. The backspace empties the field again, which disables
    // it.
    typeSearch(u"a"_s);
    EXPECT_TRUE(enabled("Tab3BBFilterSearch"));
    QTest::keyClick(control("Tab3TFFilterSearch"), Qt::Key_Backspace);
    EXPECT_FALSE(enabled("Tab3BBFilterSearch"));
}

// The text is bound: quotes find nothing harmful, "%" and "_" stay wildcards, greater/less than take
// whole numbers (a stored -1 is less than 30) and refuse other text with a red status line.
TEST_F(ProfileFilter, searchesBindTheTextKeepingWildcards)
{
    // The apostrophe in O'Neil must be matched as plain text. A deliverability of -1 stands below
    // any whole-number threshold.
    addProfile({.email = u"abc@x.org"_s, .firstName = u"Ann"_s, .lastName = u"O'Neil"_s});
    addProfile({.email = u"zed@y.org"_s, .deliverability = 87, .firstName = u"Bob"_s});
    addProfile({.email = u"cab@x.org"_s, .status = u"BLOCKED"_s, .deliverability = -1});
    addProfile({.email = u"low@x.org"_s, .deliverability = 29});
    openOnProfiles();
    const QStringList all{u"abc@x.org"_s, u"cab@x.org"_s, u"low@x.org"_s, u"zed@y.org"_s};
    const struct
    {
        QString target, condition, text;
        QStringList found; // empty: the notice, the list unchanged
    } cases[] = {
        {u"E-mail address"_s, u"contains"_s, u"ab"_s, {u"abc@x.org"_s, u"cab@x.org"_s}},
        {u"E-mail address"_s, u"does not contain"_s, u"ab"_s, {u"low@x.org"_s, u"zed@y.org"_s}},
        {u"E-mail address"_s, u"is equal to"_s, u"zed@y.org"_s, {u"zed@y.org"_s}},
        {u"E-mail address"_s, u"begins with"_s, u"%b"_s, {u"abc@x.org"_s, u"cab@x.org"_s}},
        {u"E-mail address"_s, u"ends with"_s, u"_.org"_s, all},
        {u"Last name"_s, u"is equal to"_s, u"O'Neil"_s, {u"abc@x.org"_s}},
        {u"Last name"_s, u"contains"_s, u"' OR '1'='1"_s, {}},
        {u"Deliverability"_s, u"greater than"_s, u"80"_s, {u"abc@x.org"_s, u"zed@y.org"_s}},
        {u"Deliverability"_s, u"less than"_s, u"30"_s, {u"cab@x.org"_s, u"low@x.org"_s}},
        {u"Deliverability"_s, u"is equal to"_s, u"87"_s, {u"zed@y.org"_s}},
    };
    // The list is captured first so a no-match can be shown to leave it untouched.
    for (const auto &c : cases) {
        const QStringList before = shown();
        // A fresh Answers for each case clicks the notice's only button and keeps asked() limited
        // to this search.
        Answers answers({u"BBAction"_s});
        const QStringList found = search(c.target, c.condition, c.text);
        const QString what = c.target + u' ' + c.condition + u' ' + c.text;
        // Trace for "begins with %b": "%" stays a wildcard, so abc and cab match and low and zed
        // do not. For "ends with _.org", "_" matches any one character, so all four addresses
        // match.
        if (c.found.isEmpty()) {
            EXPECT_EQ(answers.asked(), QStringList{kNoMatch}) << what.toStdString();
            EXPECT_EQ(found, before) << what.toStdString();
        } else {
            EXPECT_TRUE(answers.asked().isEmpty()) << what.toStdString();
            EXPECT_EQ(found, c.found) << what.toStdString();
            // The count line uses the singular only for exactly one record, e.g. "1 record in
            // database.".
            EXPECT_EQ(text("Tab3STDBContents"),
                      QString::number(c.found.size()) +
                          (c.found.size() == 1 ? u" record in database."_s : u" records in database."_s));
            EXPECT_TRUE(enabled("Tab3BBFilterReset"));
        }
        EXPECT_TRUE(enabled("Tab3BBFilterSearch")) << what.toStdString();
    }

    const QStringList before = shown();
    const QString countBefore = text("Tab3STDBContents");
    // None of these are whole numbers. The search is refused before running: no notice, an
    // unchanged list and count, and a red status line.
    for (const QString &notWhole : {u"eighty"_s, u"8.5"_s, u"80 OR 1=1"_s}) {
        Answers answers({u"BBAction"_s});
        EXPECT_EQ(search(u"Deliverability"_s, u"greater than"_s, notWhole), before);
        EXPECT_TRUE(answers.asked().isEmpty());
        EXPECT_EQ(text("Tab3STStatus"), u"Please enter a whole number."_s);
        EXPECT_EQ(control<QLabel>("Tab3STStatus")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(text("Tab3STDBContents"), countBefore);
        EXPECT_TRUE(enabled("Tab3BBFilterSearch"));
    }
}

// Found rows are the refill's rows with the addition date; the form keeps its profile; "Show all
// records" clears the row and brings back every profile with its update date.
TEST_F(ProfileFilter, foundRowsAndShowAllRecords)
{
    addLanguage(u"English"_s);
    addProfile({.email = u"a@x.org"_s,
                .deliverability = 87,
                .subscribedLists = u"News,OK,2020-01-01 10:00:00|Promo,OPTIN,2020-01-02 10:00:00"_s,
                .additionDate = u"2021-03-04 05:06:07"_s,
                .updateDate = u"2022-01-01 10:00:00"_s});
    addProfile({.email = u"b@x.org"_s, .status = u"BLOCKED"_s, .deliverability = -1});
    addProfile({.email = u"c@y.org"_s});
    openOnProfiles();
    auto *list = control<ListBox>("Tab3LBRecords");
    // Clicking c's row loads c into the form. The check after the filter shows that searching does
    // not replace the loaded profile.
    const int cRow = column(list, 1).indexOf(u"c@y.org"_s);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(cRow, 0)).center());
    ASSERT_EQ(text("Tab3TFRecordEMail"), u"c@y.org"_s);

    EXPECT_EQ(search(u"E-mail address"_s, u"ends with"_s, u"x.org"_s), (QStringList{u"a@x.org"_s, u"b@x.org"_s}));
    const int a = column(list, 1).indexOf(u"a@x.org"_s);
    const int b = column(list, 1).indexOf(u"b@x.org"_s);
    const auto cell = [list](int row, int col) { return list->model()->index(row, col); };
    // The state cell of an OK profile shows its status and its rate with a degree sign.
    EXPECT_EQ(cell(a, 0).data().toString(), u"OK 87\u00B0"_s);
    // After a search, column 3 carries the addition date as its tag. After "Show all records" it
    // carries the update date, as checked below.
    EXPECT_EQ(cell(a, 3).data(zelt::ui::RecordListModel::TagRole).toString(), u"2021-03-04 05:06:07"_s);
    // Subscription entries are shown as "list -> state", with OK shown as Okay and OPTIN as
    // Opt-In.
    EXPECT_EQ(cell(a, 4).data().toString(), u"News -> Okay | Promo -> Opt-In"_s);
    EXPECT_EQ(cell(b, 0).data().toString(), u"BLOCKED"_s);
    EXPECT_EQ(text("Tab3TFRecordEMail"), u"c@y.org"_s);
    EXPECT_EQ(text("Tab3STStatus"),
              u"Browse and search records or select an item from the list for editing."_s);

    // After a no-match the reset button stays offered while the list shows a filtered set.
    {
        // The block ends the Answers' life, stopping its timer before the following checks run.
        Answers answers({u"BBAction"_s});
        search(u"E-mail address"_s, u"contains"_s, u"nobody"_s);
        EXPECT_EQ(answers.asked(), QStringList{kNoMatch});
    }
    EXPECT_TRUE(enabled("Tab3BBFilterReset"));

    // The target is moved away first, so the checks after the reset show it puts back "E-mail
    // address" and "contains".
    choose("Tab3PMFilterTarget", u"Deliverability"_s);
    QTest::mouseClick(control<QAbstractButton>("Tab3BBFilterReset"), Qt::LeftButton);
    EXPECT_EQ(shown(), (QStringList{u"a@x.org"_s, u"b@x.org"_s, u"c@y.org"_s}));
    EXPECT_EQ(text("Tab3STDBContents"), u"3 records in database."_s);
    EXPECT_EQ(cell(column(list, 1).indexOf(u"a@x.org"_s), 3).data(zelt::ui::RecordListModel::TagRole).toString(),
              u"2022-01-01 10:00:00"_s);
    EXPECT_EQ(text("Tab3PMFilterTarget"), u"E-mail address"_s);
    EXPECT_EQ(text("Tab3PMFilterOperator"), u"contains"_s);
    EXPECT_EQ(text("Tab3TFFilterSearch"), QString());
    EXPECT_FALSE(enabled("Tab3BBFilterSearch"));
    EXPECT_FALSE(enabled("Tab3BBFilterReset"));

    // With every profile shown, a no-match leaves "Show all records" off.
    {
        // Here the search starts from the full list, so a no-match must not turn the reset button
        // on.
        Answers answers({u"BBAction"_s});
        search(u"E-mail address"_s, u"contains"_s, u"nobody"_s);
    }
    EXPECT_FALSE(enabled("Tab3BBFilterReset"));
}

// The five predefined filters: the cut-off 30 days back, pending opt-in/opt-out as subscription entries
// (not letters in a label), no subscriptions including NULL, disabled or blocked.
TEST_F(ProfileFilter, predefinedFiltersFindTheirProfiles)
{
    // Dates 29 and 31 days back sit on either side of the 30-day cut-off.
    const auto ago = [](int days) {
        return QDateTime::currentDateTime().addDays(-days).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    };
    addProfile({.email = u"new@x.org"_s, .subscribedLists = u"News,OK,2020-01-01 10:00:00"_s,
                .additionDate = ago(29)});
    // The list name contains the letters OPTIN but its entry is OK, so this profile must not count
    // as a pending opt-in.
    addProfile({.email = u"old@x.org"_s, .subscribedLists = u"OPTINFO,OK,2020-01-01 10:00:00"_s,
                .additionDate = ago(31)});
    addProfile({.email = u"in@x.org"_s, .subscribedLists = u"News,OPTIN,2020-01-01 10:00:00"_s});
    addProfile({.email = u"out@x.org"_s,
                .status = u"DISABLED"_s,
                .deliverability = -1,
                .subscribedLists = u"A,OK,2020-01-01 10:00:00|News,OPTOUT,2020-01-01 10:00:00"_s});
    // "|" is a value with no entries, so the profile counts as having no subscriptions.
    addProfile({.email = u"none@x.org"_s, .subscribedLists = u"|"_s});
    addProfile({.email = u"empty@x.org"_s, .status = u"BLOCKED"_s, .deliverability = -1});
    addProfile({.email = u"null@x.org"_s, .subscribedLists = u"News,OK,2020-01-01 10:00:00"_s});
    // addProfile writes text, so a real NULL is set afterwards by a direct update.
    App::DBUserProfiles().execute(u"UPDATE UserProfiles SET SubscribedLists = NULL WHERE EMailAddress = ?"_s,
                                  {u"null@x.org"_s});
    openOnProfiles();
    QStringList entries;
    for (const QAction *entry : control<zelt::ui::MenuButton>("Tab3BBFilterActions")->menu()->actions())
        entries.append(entry->text());
    EXPECT_EQ(entries, (QStringList{u"Profiles added during the last 30 days"_s,
                                    u"Profiles with pending opt-in authentication requests"_s,
                                    u"Profiles with pending opt-out authentication requests"_s,
                                    u"Profiles without subscriptions"_s, u"Disabled or blocked profiles"_s}));
    // The expected rows are in sorted order because shown() sorts the addresses.
    const QStringList expected[] = {
        {u"new@x.org"_s},
        {u"in@x.org"_s},
        {u"out@x.org"_s},
        {u"empty@x.org"_s, u"none@x.org"_s, u"null@x.org"_s},
        {u"empty@x.org"_s, u"out@x.org"_s},
    };
    // Every predefined filter must find profiles without any question or notice and leave both the
    // actions button and the reset button enabled.
    for (int row = 0; row < 5; ++row) {
        Answers answers({u"BBAction"_s});
        choosePredefined(row);
        EXPECT_TRUE(answers.asked().isEmpty()) << row;
        EXPECT_EQ(shown(), expected[row]) << row;
        EXPECT_TRUE(enabled("Tab3BBFilterActions"));
        EXPECT_TRUE(enabled("Tab3BBFilterReset"));
    }
    // Predefined filters never write into the search field.
    EXPECT_EQ(text("Tab3TFFilterSearch"), QString());
}

} // namespace
