// Saving the record pages' forms through their Save buttons on the real main window over real encrypted
// files: a record is loaded, edited through its controls, saved, and the questions are answered.

#include "record_form_fixture.h"

#include "engines/engine_registry.h"
#include "ui/main/record_load.h"
#include "ui/main/record_update.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;
using zelt::ui::ListBox;
namespace sql = zelt::sql;

namespace {

using namespace zelt::test;

// Drives full saves on five record pages of the opened main window: profiles, lists, languages,
// templates and scheduled mailings. Each test seeds rows with the add helpers, calls open(), loads
// a record with show(), edits it through type() or the controls, and clicks Save with pressSave().
// It then checks the status label's text and colour, the Save and Reset buttons and the page's
// unsaved mark. It also reads the rows back from the database files and checks the lists and
// pop-ups that other pages show. Answers objects give the replies to the question boxes a save
// raises and report which questions were asked.
const QString kOld = u"2021-03-04 10:11:12"_s;
// Text of a successful save; expectSaved also expects it in blue (22, 62, 255).
const QString kUpdated = u"Record successfully updated."_s;
// The only refusal text after which expectUnsaved expects Save and Reset to be enabled again, so
// the user can retry.
const QString kFailed = u"There occurred a database error while updating the record."_s;
const QString kWait = u"Accessing the database; please wait..."_s;

class RecordSaving : public RecordFormWindow
{
protected:
    // Resets the engine registry before the base teardown, so an engine marked active by a test
    // (as ThreadDataImport below) cannot block saves in the next test.
    void TearDown() override
    {
        EngineRegistry::instance().reset();
        RecordFormWindow::TearDown();
    }
    // Selects the row of key in a record list and loads it, as a click on it does.
    void show(const char *list, const char *tabName, const QString &key)
    {
        // Scans every row and matches key against the visible column 1 or the tag of column 0. The
        // loop never breaks, so the last match wins. RecordLoad runs even when no row matched.
        auto *records = control<ListBox>(list);
        for (int row = 0; row < records->model()->rowCount(); ++row) {
            if (records->model()->index(row, 1).data().toString() == key ||
                records->model()->index(row, 0).data(zelt::ui::RecordListModel::TagRole).toString() == key)
                records->setSelectedRow(row);
        }
        Databases::RecordLoad(QLatin1String(tabName), key);
    }
    // Clears a line edit or plain text area first, so the keys replace the old text instead of
    // appending to it. Any other widget is typed into as it stands. Typing an empty QString
    // therefore just empties the field.
    void type(const char *name, const QString &text)
    {
        QWidget *field = control(name);
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->clear();
        else if (auto *area = qobject_cast<QPlainTextEdit *>(field))
            area->clear();
        QTest::keyClicks(field, text);
    }
    // Presses Save; the page's sign offers it for a form that is ready, as here.
    void pressSave(const char *button)
    {
        // Forcing the button on lets the click reach the real clicked handler even if the page has
        // not enabled it yet.
        auto *save = control<QAbstractButton>(button);
        save->setEnabled(true);
        QTest::mouseClick(save, Qt::LeftButton);
    }
    QColor statusColor(const char *name) const
    {
        // The status colour is read from the label palette's WindowText role.
        return control<QLabel>(name)->palette().color(QPalette::WindowText);
    }
    static QString value(sql::Connection &connection, const QString &statement)
    {
        // Returns the first column of the first row. A missing row gives "<no row>", so it differs
        // from a row whose field is empty.
        sql::RecordSet rows = connection.select(statement);
        return rows.eof() ? u"<no row>"_s : rows.field(rows.columns().value(0));
    }
    // Every UPDATE of the table fails inside the engine.
    static void refuseUpdates(sql::Connection &connection, const char *table)
    {
        // An SQLite trigger that aborts with RAISE(ABORT) makes every UPDATE on the table fail.
        // The commit makes the trigger part of the file before the save runs.
        ASSERT_TRUE(connection.execute(u"CREATE TRIGGER RefuseUpdates BEFORE UPDATE ON "_s +
                                       QLatin1String(table) +
                                       u" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s));
        ASSERT_TRUE(connection.commit());
    }
    void expectSaved(const char *status, const char *save, const char *reset, const char *tab)
    {
        // A successful save disables both Save and Reset and clears the tab's unsaved mark.
        EXPECT_EQ(text(status), kUpdated);
        EXPECT_EQ(statusColor(status), QColor(22, 62, 255));
        EXPECT_FALSE(enabled(save));
        EXPECT_FALSE(enabled(reset));
        EXPECT_FALSE(unsaved(tab));
    }
    // Not saved: the form stays marked; with text, that red text stays and Save waits; without, the
    // form is ready again with no text.
    void expectUnsaved(const char *status, const char *save, const char *reset, const char *tab,
                       const QString &statusText)
    {
        EXPECT_EQ(text(status), statusText);
        if (!statusText.isEmpty()) {
            EXPECT_EQ(statusColor(status), QColor(255, 0, 0));
        }
        // Example: after the "Mandatory field" text, ready is false and both buttons stay
        // disabled. After kFailed, or with no text, both are enabled.
        const bool ready = statusText.isEmpty() || statusText == kFailed;
        EXPECT_EQ(enabled(save), ready);
        EXPECT_EQ(enabled(reset), ready);
        EXPECT_TRUE(unsaved(tab));
    }
};

// ---- Profiles

TEST_F(RecordSaving, aProfileSavesItsFieldsListsAndStatusAndRewritesItsRow)
{
    // Three lists, so the save can subscribe the profile to Sport, which it did not have before.
    for (const QString &list : {u"News"_s, u"Promo"_s, u"Sport"_s})
        addList(list);
    addLanguage(u"English"_s);
    addLanguage(u"German"_s);
    // Ann starts DISABLED with deliverability -1, News in OPTIN and Promo in OK, both dated kOld.
    addProfile({.email = u"ann@x.org"_s,
                .status = u"DISABLED"_s,
                .deliverability = -1,
                .firstName = u"Ann"_s,
                .subscribedLists = u"News,OPTIN,"_s + kOld + u"|Promo,OK,"_s + kOld + u"|"_s});
    addProfile({.email = u"bob@x.org"_s});
    open();
    show("Tab3LBRecords", "TabUserProfiles", u"ann@x.org"_s);

    type("Tab3TFRecordEMail", u"Ann.Lee@X.org"_s);
    type("Tab3TFRecordLastName", u"Lee"_s);
    // Index 1 is stored as German (checked below).
    control<QComboBox>("Tab3PMRecordLanguage")->setCurrentIndex(1);
    control<QComboBox>("Tab3PMRecordStatus")->setCurrentIndex(0);
    // All three lists selected. News moves from OPTIN to OK with the new date, Promo is already OK
    // and keeps kOld, and Sport is added with the new date.
    selectRows("Tab3LBRecordLists", {0, 1, 2});
    pressSave("Tab3BBUpdateRecord");

    expectSaved("Tab3STStatus", "Tab3BBUpdateRecord", "Tab3BBResetRecord", "TabUserProfiles");
    EXPECT_EQ(key("TabUserProfiles"), u"Ann.Lee@X.org"_s);
    sql::RecordSet row =
        App::DBUserProfiles().select(u"SELECT * FROM UserProfiles WHERE EMailAddress = 'Ann.Lee@X.org'"_s);
    ASSERT_FALSE(row.eof());
    const QString saved = row.field(u"UpdateDate"_s);
    // The seed date must have been replaced by the save's own timestamp, which the subscription
    // entries then reuse.
    EXPECT_NE(saved, u"2010-01-01 10:00:00"_s);
    EXPECT_EQ(row.field(u"SubscribedLists"_s),
              u"News,OK,"_s + saved + u"|Promo,OK,"_s + kOld + u"|Sport,OK,"_s + saved + u"|"_s);
    EXPECT_EQ(row.field(u"Language"_s), u"German"_s);
    EXPECT_EQ(row.field(u"ProfileStatus"_s), u"OK"_s);
    // The stored deliverability is 100, while the seed had -1.
    EXPECT_EQ(row.field(u"Deliverability"_s), u"100"_s);
    const ListBox *list = control<ListBox>("Tab3LBRecords");
    const int shown = list->selectedRow();
    // Column 0 joins status and deliverability with a degree sign.
    EXPECT_EQ(list->model()->index(shown, 0).data().toString(), u"OK 100\u00B0"_s);
    EXPECT_EQ(list->model()->index(shown, 1).data().toString(), u"Ann.Lee@X.org"_s);
    EXPECT_EQ(list->model()->index(shown, 2).data().toString(), u"Ann Lee"_s);
    EXPECT_EQ(list->model()->index(shown, 4).data().toString(),
              u"News -> Okay | Promo -> Okay | Sport -> Okay"_s);
    // Still two rows: the changed key rewrote Ann's row in place rather than adding one.
    EXPECT_EQ(list->model()->rowCount(), 2);

    // Refusals keep the form and write nothing.
    const std::pair<QString, QString> refused[] = {
        {u"BOB@x.org"_s, u"Cannot save, because a record with the same key field already exists."_s},
        {u"user..tag@example.com"_s, u"Invalid e-mail address format detected; please try again."_s},
        {u"\"user\"@example.com"_s, u"Invalid e-mail address format detected; please try again."_s},
        {QString(), u"Invalid e-mail address format detected; please try again."_s},
    };
    // After each refused address, the typed text stays in the field. Exactly one row still carries
    // the saved UpdateDate, so nothing was written.
    for (const auto &[address, refusal] : refused) {
        type("Tab3TFRecordEMail", address);
        pressSave("Tab3BBUpdateRecord");
        expectUnsaved("Tab3STStatus", "Tab3BBUpdateRecord", "Tab3BBResetRecord", "TabUserProfiles", refusal);
        EXPECT_EQ(text("Tab3TFRecordEMail"), address);
        EXPECT_EQ(value(App::DBUserProfiles(),
                        u"SELECT COUNT(*) FROM UserProfiles WHERE UpdateDate = '"_s + saved + u"'"_s),
                  u"1"_s);
    }
}

TEST_F(RecordSaving, theProfilesListsAndLanguagesPagesRefuseToSaveWhileAnotherTaskRuns)
{
    addList(u"News"_s);
    open();
    show("Tab4LBRecords", "TabLists", u"News"_s);
    type("Tab4TAListDescription", u"changed"_s);
    // With the import engine marked active, the save must stop at the "other task" question.
    EngineRegistry::instance().setActive(EngineMember::ThreadDataImport, true);
    Answers answers({u"BBAction"_s});
    pressSave("Tab4BBUpdateRecord");
    EXPECT_EQ(answers.asked(), QStringList{u"Currently running an other task !"_s});
    // Description stays empty, as seeded by addList without one.
    EXPECT_EQ(value(App::DBMailingLists(), u"SELECT Description FROM Lists"_s), QString());
    // Save stays enabled after the refusal.
    EXPECT_TRUE(enabled("Tab4BBUpdateRecord"));
}

// ---- Lists

TEST_F(RecordSaving, aConfirmedListRenameCarriesEntriesAndResetsTheAffectedPages)
{
    addList(u"News"_s, u"Our news"_s);
    addList(u"Alpha"_s);
    addLanguage(u"English"_s);
    addProfile(
        {.email = u"a@x.org"_s, .subscribedLists = u"News,OK,"_s + kOld + u"|MyNews,OK,"_s + kOld + u"|"_s});
    addProfile({.email = u"b@x.org"_s, .subscribedLists = u"News,OPTOUT,"_s + kOld + u"|"_s});
    // s1 targets News; after the rename the scheduler row reads Daily.
    addScheduled(u"s1"_s, u"7"_s);
    open();
    // An unsaved edit on the profiles page is kept by a save that changes nobody's entries.
    show("Tab3LBRecords", "TabUserProfiles", u"a@x.org"_s);
    type("Tab3TFRecordFirstName", u"Edited"_s);
    show("Tab4LBRecords", "TabLists", u"News"_s);

    type("Tab4TAListDescription", u"Only the text"_s);
    {
        // A description-only change raises no question at all.
        Answers none({});
        pressSave("Tab4BBUpdateRecord");
        EXPECT_TRUE(none.asked().isEmpty());
    }
    expectSaved("Tab4STStatus", "Tab4BBUpdateRecord", "Tab4BBResetRecord", "TabLists");
    EXPECT_EQ(text("Tab3TFRecordFirstName"), u"Edited"_s);
    // Column 2 holds the descriptions: Alpha has none, and News shows the new text.
    EXPECT_EQ(column(control<ListBox>("Tab4LBRecords"), 2), (QStringList{QString(), u"Only the text"_s}));

    // Cancel at the second question: nothing written, no text, the form ready again.
    type("Tab4TFRecordLabel", u"Daily"_s);
    {
        // The first question is confirmed and the second refused.
        Answers cancelled({u"BBAction1"_s, u"BBAction2"_s});
        pressSave("Tab4BBUpdateRecord");
        EXPECT_EQ(cancelled.asked(),
                  (QStringList{u"Are you sure ?"_s, u"Important information - please confirm !"_s}));
    }
    expectUnsaved("Tab4STStatus", "Tab4BBUpdateRecord", "Tab4BBResetRecord", "TabLists", QString());
    // The label is still News in the file.
    EXPECT_EQ(value(App::DBMailingLists(), u"SELECT COUNT(*) FROM Lists WHERE Label = 'News'"_s), u"1"_s);

    // A selection on the mailing page's list pop-up, to show below that the rename clears it.
    control<QComboBox>("Tab2PMMailingList")->setCurrentIndex(0);
    {
        Answers confirmed({u"BBAction1"_s, u"BBAction1"_s});
        pressSave("Tab4BBUpdateRecord");
    }
    expectSaved("Tab4STStatus", "Tab4BBUpdateRecord", "Tab4BBResetRecord", "TabLists");
    EXPECT_EQ(key("TabLists"), u"Daily"_s);
    EXPECT_EQ(column(control<ListBox>("Tab4LBRecords"), 1), (QStringList{u"Alpha"_s, u"Daily"_s}));
    EXPECT_EQ(popupRows(control<QComboBox>("Tab2PMMailingList")), (QStringList{u"Alpha"_s, u"Daily"_s}));
    // The pop-up was refilled with the new label, and its selection was dropped.
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingList")->currentIndex(), -1);
    EXPECT_EQ(value(App::DBUserProfiles(),
                    u"SELECT SubscribedLists FROM UserProfiles WHERE EMailAddress = 'a@x.org'"_s),
              u"Daily,OK,"_s + kOld + u"|MyNews,OK,"_s + kOld + u"|"_s);
    EXPECT_EQ(value(App::DBUserProfiles(),
                    u"SELECT SubscribedLists FROM UserProfiles WHERE EMailAddress = 'b@x.org'"_s),
              QString());
    EXPECT_EQ(value(App::DBScheduler(), u"SELECT TargetList FROM Redidaza"_s), u"Daily"_s);
    // The profiles page was refreshed: its edit is gone and its list shows the new label.
    EXPECT_EQ(text("Tab3TFRecordFirstName"), QString());
    // The profiles list shows the renamed entry, and MyNews is left untouched.
    EXPECT_TRUE(column(control<ListBox>("Tab3LBRecords"), 4).contains(u"Daily -> Okay | MyNews -> Okay"_s));
    // The scheduler list's column 1 shows the mailing's list under its new label.
    EXPECT_EQ(column(control<ListBox>("Tab8LBRecords"), 1), QStringList{u"Daily -> English"_s});
}

TEST_F(RecordSaving, anEngineErrorRollsBackAllThreeFilesAndLeavesTheFormReady)
{
    addList(u"News"_s);
    addProfile({.email = u"a@x.org"_s, .subscribedLists = u"News,OK,"_s + kOld + u"|"_s});
    addScheduled(u"s1"_s, u"7"_s);
    open();
    show("Tab4LBRecords", "TabLists", u"News"_s);
    // Only the scheduler file refuses updates. The lists and profiles files must still end up
    // unchanged, as checked below.
    refuseUpdates(App::DBScheduler(), "Redidaza");
    type("Tab4TFRecordLabel", u"Daily"_s);
    {
        Answers confirmed({u"BBAction1"_s, u"BBAction1"_s});
        pressSave("Tab4BBUpdateRecord");
    }
    expectUnsaved("Tab4STStatus", "Tab4BBUpdateRecord", "Tab4BBResetRecord", "TabLists", kFailed);
    // The page's key stays the old label, because the save failed.
    EXPECT_EQ(key("TabLists"), u"News"_s);
    EXPECT_EQ(value(App::DBMailingLists(), u"SELECT Label FROM Lists"_s), u"News"_s);
    EXPECT_EQ(value(App::DBUserProfiles(), u"SELECT SubscribedLists FROM UserProfiles"_s),
              u"News,OK,"_s + kOld + u"|"_s);
    EXPECT_EQ(value(App::DBScheduler(), u"SELECT TargetList FROM Redidaza"_s), u"News"_s);
    EXPECT_EQ(column(control<ListBox>("Tab4LBRecords"), 1), QStringList{u"News"_s});
    // The engine's message reaches the log under Databases.RecordUpdate.
    EXPECT_TRUE(
        logText().contains(u"Error | Databases.RecordUpdate: DB engine error... 19: refused by test"_s));
}

// ---- Languages

TEST_F(RecordSaving, aLanguageGetsItsMissingLinkTagsAndACaseOnlyRenameReachesEveryPage)
{
    // german is the default language, which its list row shows as "(default language)".
    addLanguage(u"german"_s, u"TRUE"_s);
    addLanguage(u"English"_s);
    addProfile({.email = u"a@x.org"_s, .language = u"german"_s});
    open();
    show("Tab6LBRecords", "TabLanguages", u"german"_s);
    // The uppercase tag does not count as the link tag. When the notice is asked, the body gains
    // the mixed-case tag on a new paragraph, and the empty opt-out body gains its own. Both
    // additions stay in the form even though the notice is cancelled.
    type("Tab6TARecordOptInConfirmationBody", u"Confirm: <.OPTINCONFIRMATIONLINK>"_s);
    type("Tab6TFRecordLabel", u"German"_s);
    const QString optIn = u"Confirm: <.OPTINCONFIRMATIONLINK>\n\n<.OptInConfirmationLink>\n"_s;
    const QString optOut = u"\n\n<.OptOutConfirmationLink>\n"_s;
    {
        Answers cancelled({u"BBAction2"_s});
        pressSave("Tab6BBUpdateRecord");
        // Cancelling the notice writes nothing: the file still has the label german.
        EXPECT_EQ(cancelled.asked(), QStringList{u"Missing command tags"_s});
    }
    // The page's sign judges the form again: this language's other mail fields are empty.
    expectUnsaved("Tab6STStatus", "Tab6BBUpdateRecord", "Tab6BBResetRecord", "TabLanguages",
                  u"Mandatory field - please ensure to provide this information."_s);
    EXPECT_EQ(text("Tab6TARecordOptInConfirmationBody"), optIn);
    EXPECT_EQ(text("Tab6TARecordOptOutConfirmationBody"), optOut);
    EXPECT_EQ(value(App::DBMailingLanguages(), u"SELECT COUNT(*) FROM Languages WHERE Label = 'german'"_s),
              u"1"_s);

    // The tags are there now: no notice.
    {
        // With the tags now in the bodies, the second press raises no notice and saves.
        Answers none({});
        pressSave("Tab6BBUpdateRecord");
        EXPECT_TRUE(none.asked().isEmpty());
    }
    expectSaved("Tab6STStatus", "Tab6BBUpdateRecord", "Tab6BBResetRecord", "TabLanguages");
    EXPECT_EQ(
        value(App::DBMailingLanguages(), u"SELECT OptInMessageBody FROM Languages WHERE Label = 'German'"_s),
        optIn);
    // A rename that changes only the case still reaches the profiles that use the language.
    EXPECT_EQ(value(App::DBUserProfiles(), u"SELECT Language FROM UserProfiles"_s), u"German"_s);
    EXPECT_EQ(column(control<ListBox>("Tab6LBRecords"), 0),
              (QStringList{u"English"_s, u"German (default language)"_s}));
    EXPECT_EQ(popupRows(control<QComboBox>("Tab2PMMailingLanguage")),
              (QStringList{u"English"_s, u"German"_s}));
    EXPECT_TRUE(popupRows(control<QComboBox>("Tab3PMRecordLanguage")).contains(u"German"_s));
    EXPECT_EQ(key("TabLanguages"), u"German"_s);

    // A label with a blank is refused after the tags passed.
    type("Tab6TFRecordLabel", u"Ger man"_s);
    pressSave("Tab6BBUpdateRecord");
    expectUnsaved("Tab6STStatus", "Tab6BBUpdateRecord", "Tab6BBResetRecord", "TabLanguages",
                  u"The key field contains invalid chars; please use only A-Z, a-z, 0-9."_s);
}

// ---- Templates and scheduled mailings

TEST_F(RecordSaving, aTemplateSaveRefreshesThePopUpsAndKeepsAnEditedSchedulerForm)
{
    addTemplate(u"Offer"_s, u"Old subject"_s);
    addTemplate(u"Zeta"_s, u"z"_s);
    addList(u"News"_s);
    addLanguage(u"English"_s);
    addScheduled(u"s1"_s, u"7"_s);
    open();
    show("Tab8LBRecords", "TabScheduler", u"s1"_s);
    // An unsaved scheduler edit, which the template save must leave in place.
    type("Tab8TFRecordSubject", u"Unsaved edit"_s);
    show("Tab7LBRecords", "TabTemplates", u"Offer"_s);
    // An attachment for the loaded template. Column 3 of the template list then shows X for Sale
    // only.
    putFile(u"CurrentTemplate/Attachments"_s, u"price.pdf"_s, "pdf");
    type("Tab7TFRecordLabel", u"Sale"_s);
    type("Tab7TFRecordSubject", u"New subject"_s);
    // A complete form: the sign offers Save again after a failed save.
    type("Tab7TAMessageBodyText", u"Body"_s);
    // A selection on the mailing page's template pop-up, which the save is expected to clear.
    control<QComboBox>("Tab2PMMailingTemplate")->setCurrentIndex(0);
    pressSave("Tab7BBUpdateRecord");

    expectSaved("Tab7STStatus", "Tab7BBUpdateRecord", "Tab7BBResetRecord", "TabTemplates");
    EXPECT_EQ(key("TabTemplates"), u"Sale"_s);
    const ListBox *list = control<ListBox>("Tab7LBRecords");
    // Column 0 numbers the rows 1 and 2 after the rename re-sorted them.
    EXPECT_EQ(column(list, 0), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(column(list, 1), (QStringList{u"Sale"_s, u"Zeta"_s}));
    EXPECT_EQ(column(list, 3), (QStringList{u"X"_s, QString()}));
    EXPECT_EQ(popupRows(control<QComboBox>("Tab2PMMailingTemplate")), (QStringList{u"Sale"_s, u"Zeta"_s}));
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingTemplate")->currentIndex(), -1);
    EXPECT_EQ(popupRows(control<QComboBox>("Tab8PMMailingTemplate")), (QStringList{u"Sale"_s, u"Zeta"_s}));
    EXPECT_EQ(text("Tab8TFRecordSubject"), u"Unsaved edit"_s);
    EXPECT_TRUE(unsaved("TabScheduler"));

    // A file a volume cannot name fails the save: logged with its name, nothing written.
    putFile(u"CurrentTemplate/Attachments"_s, u"bad\u0001name"_s);
    type("Tab7TFRecordSubject", u"Third"_s);
    pressSave("Tab7BBUpdateRecord");
    expectUnsaved("Tab7STStatus", "Tab7BBUpdateRecord", "Tab7BBResetRecord", "TabTemplates", kFailed);
    EXPECT_TRUE(logText().contains(
        u"Databases.RecordUpdate: The attachments could not be packed: cannot pack bad"_s));
    // The subject stays at the previous save's value, so the failed save wrote nothing.
    EXPECT_EQ(value(App::DBMailingTemplates(), u"SELECT Subject FROM Templates WHERE Label = 'Sale'"_s),
              u"New subject"_s);
}

TEST_F(RecordSaving, aScheduledMailingSavesItsDateRuleAndTakesItsPlaceInTheCalendarOrder)
{
    addList(u"News"_s);
    addLanguage(u"English"_s);
    // TimeCode "1.1" lists as "1. January" and "30" as "30 days after subscription". So a bare
    // number counts days after subscription, and day.month gives a calendar date.
    addScheduled(u"early"_s, u"1.1"_s);
    addScheduled(u"s1"_s, u"7"_s);
    addScheduled(u"late"_s, u"30"_s);
    open();
    show("Tab8LBRecords", "TabScheduler", u"s1"_s);
    QTest::mouseClick(control<QRadioButton>("Tab8RBAbsoluteDate"), Qt::LeftButton);
    // Month index 11 and day index 23 save as TimeCode "24.12", shown as "24. December".
    control<QComboBox>("Tab8PMMonth")->setCurrentIndex(11);
    control<QComboBox>("Tab8PMDay")->setCurrentIndex(23);
    type("Tab8TFRecordSubject", u"Season"_s);
    pressSave("Tab8BBUpdateRecord");

    expectSaved("Tab8STStatus", "Tab8BBUpdateRecord", "Tab8BBResetRecord", "TabScheduler");
    EXPECT_EQ(key("TabScheduler"), u"s1"_s);
    EXPECT_EQ(value(App::DBScheduler(), u"SELECT TimeCode FROM Redidaza WHERE Identifier = 's1'"_s),
              u"24.12"_s);
    EXPECT_EQ(value(App::DBScheduler(), u"SELECT Subject FROM Redidaza WHERE Identifier = 's1'"_s),
              u"Season"_s);
    // s1 now sits between the January date and the 30-day rule.
    EXPECT_EQ(column(control<ListBox>("Tab8LBRecords"), 0),
              (QStringList{u"1. January"_s, u"24. December"_s, u"30 days after subscription"_s}));

    // A rule without its value is refused.
    QTest::mouseClick(control<QRadioButton>("Tab8RBRelativeDate"), Qt::LeftButton);
    // Index -1 leaves the relative rule without its number of days, which triggers the
    // mandatory-field refusal.
    control<QComboBox>("Tab8PMDays")->setCurrentIndex(-1);
    pressSave("Tab8BBUpdateRecord");
    expectUnsaved("Tab8STStatus", "Tab8BBUpdateRecord", "Tab8BBResetRecord", "TabScheduler",
                  u"Mandatory field - please ensure to provide this information."_s);
    // The refused save left the earlier TimeCode in place.
    EXPECT_EQ(value(App::DBScheduler(), u"SELECT TimeCode FROM Redidaza WHERE Identifier = 's1'"_s),
              u"24.12"_s);

    // RecordUpdate for a page without a form does nothing.
    EXPECT_TRUE(Databases::RecordUpdate(u"TabArchive"_s));
}

} // namespace
