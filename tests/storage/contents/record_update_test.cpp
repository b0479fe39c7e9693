/*
 * Tests single-record saves and key checks of the contents pages against real database files.
 * Profile saves rebuild subscriptions from the selected lists and apply the status and
 * deliverability rules. List and language renames carry into profiles and scheduled mailings but
 * not into the archive, template attachments are packed into a volume, and scheduled mailings keep
 * a time rule shown in words. Each save returns a RecordSave whose status, write result and row
 * are checked against the stored columns and against the row a full refill builds. Triggers that
 * abort UPDATEs show that a failed save writes nothing, and that a commit failing after another
 * file already committed names that file.
 */
#include "contents_fixture.h"

#include "platform/attachment_volume.h"
#include "storage/contents/record_update.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace zelt::storage::contents;
namespace sql = zelt::sql;

namespace {

// The save time passed to every update; a record the save writes carries it as UpdateDate.
const QString kSaveTime = u"2024-06-01 12:00:00"_s;
// The date stored on fixture subscription entries and on scheduled mailings; an entry that still
// has it after a save kept its date.
const QString kOld = u"2021-03-04 10:11:12"_s;

class RecordUpdateTest : public zelt::test::ContentsDatabases
{
protected:
    // Returns the first column of the first row, or "<no row>" when nothing matches; a select
    // error fails the current test but still returns a value.
    static QString field(sql::Connection &connection, const QString &statement,
                         const QVariantList &params = {})
    {
        sql::RecordSet rows = connection.select(statement, params);
        EXPECT_FALSE(connection.hasError()) << connection.errorMessage().toStdString();
        return rows.eof() ? u"<no row>"_s : rows.field(rows.columns().value(0));
    }
    // The column name is pasted into the statement, so callers pass only fixed column names.
    static QString profile(const QString &email, const char *column)
    {
        return field(App::DBUserProfiles(),
                     u"SELECT "_s + QLatin1String(column) + u" FROM UserProfiles WHERE EMailAddress = ?"_s,
                     {email});
    }
    static QString scheduled(const QString &identifier, const char *column)
    {
        return field(App::DBScheduler(),
                     u"SELECT "_s + QLatin1String(column) + u" FROM Redidaza WHERE Identifier = ?"_s,
                     {identifier});
    }
    // Adds a scheduled mailing with the given target list and language dated kOld, so tests can
    // see renames reach TargetList and Language without touching UpdateDate.
    static void addScheduledFor(const QString &identifier, const QString &list, const QString &language)
    {
        insert(App::DBScheduler(), "Redidaza",
               {{u"Identifier"_s, identifier},
                {u"TimeCode"_s, u"7"_s},
                {u"TargetList"_s, list},
                {u"Language"_s, language},
                {u"Attachments"_s, u"None"_s},
                {u"UpdateDate"_s, kOld}});
    }
    // Every UPDATE of the table fails inside the engine.
    static void refuseUpdates(sql::Connection &connection, const char *table)
    {
        // The trigger has a fixed name, so it can be created once per connection; a later test
        // step drops it by that name.
        ASSERT_TRUE(connection.execute(u"CREATE TRIGGER RefuseUpdates BEFORE UPDATE ON "_s +
                                       QLatin1String(table) +
                                       u" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s));
        ASSERT_TRUE(connection.commit());
    }
    // Finds a row by the page's key through rowKey, so one helper serves profiles, templates,
    // languages and the scheduler; it returns an empty row when none matches.
    static ListRow refilledRow(const PageRows &rows, RecordPage page, const QString &key)
    {
        for (const ListRow &row : rows.rows) {
            if (rowKey(page, row) == key)
                return row;
        }
        return {};
    }
    // A form with only the address and English filled in; selectedLists stays empty, which means
    // no list is selected.
    static ProfileForm profileForm(const QString &email)
    {
        ProfileForm form;
        form.email = email;
        form.language = u"English"_s;
        return form;
    }
};

// ---- Key tests

TEST_F(RecordUpdateTest, keyFormatsAdmitOnlyTheirCharacters)
{
    // Only ASCII letters and digits pass: space, hyphen, underscore, percent, apostrophe, umlaut,
    // the empty string and a trailing newline are each rejected.
    const std::pair<QString, bool> labels[] = {
        {u"News"_s, true},   {u"n2024"_s, true},   {u"My News"_s, false}, {u"News-1"_s, false},
        {u"News_"_s, false}, {u"50%"_s, false},    {u"O'Neil"_s, false},  {u"Ümlaut"_s, false},
        {QString(), false},  {u"News\n"_s, false},
    };
    for (const auto &[label, valid] : labels)
        EXPECT_EQ(isLabelKey(label), valid) << label.toStdString();
}

TEST_F(RecordUpdateTest, aKeyIsTakenByAnotherRecordIgnoringCaseOrWhenTwoHoldTheShownKey)
{
    addList(u"News"_s);
    addList(u"Sport"_s);
    // Twice is stored twice, so a shown key matching two records can be tested.
    addList(u"Twice"_s);
    addList(u"Twice"_s);
    // typed is the key in the form and shown is the record being edited. A typed key that matches
    // the shown record's own key, even in another letter case, is no problem; one matching another
    // record ignoring case is Taken, even when the shown record ("Gone") is not stored. Twice as
    // the shown key is Taken whatever is typed, and format is checked as well, so a quote makes a
    // key Invalid.
    const struct
    {
        QString typed, shown;
        KeyProblem problem;
    } cases[] = {
        {u"News"_s, u"News"_s, KeyProblem::None},        {u"Daily"_s, u"News"_s, KeyProblem::None},
        {u"news"_s, u"News"_s, KeyProblem::None},        {u"sport"_s, u"News"_s, KeyProblem::Taken},
        {u"SPORT"_s, u"Gone"_s, KeyProblem::Taken},      {u"Twice"_s, u"Twice"_s, KeyProblem::Taken},
        {u"Other"_s, u"Twice"_s, KeyProblem::Taken},     {u"My News"_s, u"News"_s, KeyProblem::Invalid},
        {u"Sport'--"_s, u"News"_s, KeyProblem::Invalid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(testKey(App::DBMailingLists(), RecordPage::Lists, c.typed, c.shown).problem, c.problem)
            << c.typed.toStdString() << " over " << c.shown.toStdString();

    addProfile({.email = u"ann@x.org"_s});
    addProfile({.email = u"bob@x.org"_s});
    // The other profile's address in capitals is Taken, the own address in another case is fine,
    // and "ann" with no @ is Invalid.
    EXPECT_EQ(
        testKey(App::DBUserProfiles(), RecordPage::UserProfiles, u"BOB@x.org"_s, u"ann@x.org"_s).problem,
        KeyProblem::Taken);
    EXPECT_EQ(
        testKey(App::DBUserProfiles(), RecordPage::UserProfiles, u"Ann@X.org"_s, u"ann@x.org"_s).problem,
        KeyProblem::None);
    EXPECT_EQ(testKey(App::DBUserProfiles(), RecordPage::UserProfiles, u"ann"_s, u"ann@x.org"_s).problem,
              KeyProblem::Invalid);
}

// ---- Profiles

TEST_F(RecordUpdateTest, aProfileRebuildsItsSubscriptionsFromTheSelectedLists)
{
    // stored is the subscriptions before the save, selected the form's lists, saved what must be
    // stored afterward.
    const struct
    {
        QString stored;
        QStringList selected;
        QString saved;
    } cases[] = {
        // A pending entry of a list not selected stays; an active one goes.
        {u"News,OPTIN,"_s + kOld + u"|Promo,OK,"_s + kOld + u"|"_s, {}, u"News,OPTIN,"_s + kOld + u"|"_s},
        // Selected: the pending entry becomes active now in its place, the active one keeps its date.
        {u"News,OPTIN,"_s + kOld + u"|Promo,OK,"_s + kOld + u"|"_s,
         {u"News"_s, u"Promo"_s},
         u"News,OK,"_s + kSaveTime + u"|Promo,OK,"_s + kOld + u"|"_s},
        {u"Promo,OPTOUT,"_s + kOld + u"|"_s, {}, u"Promo,OPTOUT,"_s + kOld + u"|"_s},
        {QString(), {}, QString()},
        // New lists are appended in the form's order; labels are whole ("MyNews" is not "News").
        {u"MyNews,OPTIN,"_s + kOld + u"|"_s,
         {u"Sport"_s, u"News"_s},
         u"MyNews,OPTIN,"_s + kOld + u"|Sport,OK,"_s + kSaveTime + u"|News,OK,"_s + kSaveTime + u"|"_s},
        // Letter case aside, the stored spelling stays; pieces that are no entry stay where they were.
        {u"junk|news,OK,"_s + kOld + u"|"_s, {u"News"_s}, u"junk|news,OK,"_s + kOld + u"|"_s},
        {u"Promo,OK,"_s + kOld + u"|Sport,,|News,optin,"_s + kOld + u"|"_s,
         {},
         u"Sport,,|News,optin,"_s + kOld + u"|"_s},
        {u"News,OPTOUT,"_s + kOld + u"|Promo,OK,not a date|"_s,
         {u"News"_s, u"Promo"_s},
         u"News,OK,"_s + kSaveTime + u"|Promo,OK,not a date|Promo,OK,"_s + kSaveTime + u"|"_s},
        // Of two entries of a selected list the first stays, active.
        {u"News,OPTIN,"_s + kOld + u"|NEWS,OK,"_s + kOld + u"|"_s,
         {u"News"_s},
         u"News,OK,"_s + kSaveTime + u"|"_s},
    };
    // Each case starts from an empty table so only the one profile under test exists.
    for (const auto &c : cases) {
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        ASSERT_TRUE(App::DBUserProfiles().commit());
        addProfile({.email = u"ann@x.org"_s, .subscribedLists = c.stored});
        ProfileForm form = profileForm(u"ann@x.org"_s);
        form.selectedLists = c.selected;
        const RecordSave save = updateProfile(App::DBUserProfiles(), u"ann@x.org"_s, form, kSaveTime);
        ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();
        EXPECT_EQ(profile(u"ann@x.org"_s, "SubscribedLists"), c.saved) << c.stored.toStdString();
    }
}

TEST_F(RecordUpdateTest, aProfileWritesItsFieldsStatusAndDeliverabilityAndItsRowEqualsTheRefilledOne)
{
    // chosen -1 keeps the stored status; 0 makes a profile OK, 1 DISABLED and 2 BLOCKED. DISABLED
    // and BLOCKED store -1; OK turns a -1 into 100 and keeps any other rate, for instance 57. The
    // state cell shows "OK" with the rate and a degree sign, or the bare status otherwise.
    const struct
    {
        QString status;
        QVariant deliverability;
        int chosen;
        QString savedStatus, savedDeliverability, stateCell;
    } cases[] = {
        {u"OK"_s, 87, 1, u"DISABLED"_s, u"-1"_s, u"DISABLED"_s},
        {u"DISABLED"_s, -1, 0, u"OK"_s, u"100"_s, u"OK 100\u00B0"_s},
        {u"OK"_s, 57, 0, u"OK"_s, u"57"_s, u"OK 57\u00B0"_s},
        {u"OK"_s, 57, 2, u"BLOCKED"_s, u"-1"_s, u"BLOCKED"_s},
        {u"BLOCKED"_s, -1, -1, u"BLOCKED"_s, u"-1"_s, u"BLOCKED"_s},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        ASSERT_TRUE(App::DBUserProfiles().commit());
        addProfile({.email = u"old@x.org"_s, .status = c.status, .deliverability = c.deliverability});
        ProfileForm form = profileForm(u"New@X.org"_s);
        form.salutation = u"Dr."_s;
        form.firstName = u"Ann"_s;
        form.lastName = u"Lee"_s;
        form.customFields = {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u" six "_s};
        form.language = u"German"_s;
        form.status = c.chosen;
        const RecordSave save = updateProfile(App::DBUserProfiles(), u"old@x.org"_s, form, kSaveTime);
        ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();

        // The old address is gone, so the key change moved the row instead of adding a second one.
        EXPECT_EQ(profile(u"old@x.org"_s, "EMailAddress"), u"<no row>"_s);
        EXPECT_EQ(profile(u"New@X.org"_s, "ProfileStatus"), c.savedStatus);
        EXPECT_EQ(profile(u"New@X.org"_s, "Deliverability"), c.savedDeliverability);
        // The spaces around " six " stay: the custom field is stored as typed.
        EXPECT_EQ(profile(u"New@X.org"_s, "CustomField6"), u" six "_s);
        EXPECT_EQ(profile(u"New@X.org"_s, "Salutation"), u"Dr."_s);
        EXPECT_EQ(profile(u"New@X.org"_s, "Language"), u"German"_s);
        EXPECT_EQ(profile(u"New@X.org"_s, "UpdateDate"), kSaveTime);
        // AdditionDate keeps the fixture's value; only UpdateDate takes the save time.
        EXPECT_EQ(profile(u"New@X.org"_s, "AdditionDate"), u"2010-01-01 10:00:00"_s);
        ASSERT_FALSE(save.row.isEmpty());
        EXPECT_EQ(save.row.at(0).text, c.stateCell);
        const PageRows refilled = userProfilesRows(App::DBUserProfiles());
        // The returned row must equal the refilled one, so the page can swap it in without
        // reloading.
        EXPECT_EQ(save.row, refilledRow(refilled, RecordPage::UserProfiles, u"New@X.org"_s));
    }
}

TEST_F(RecordUpdateTest, aRefusedOrVanishedProfileWritesNothing)
{
    addProfile({.email = u"ann@x.org"_s, .firstName = u"Ann"_s});
    addProfile({.email = u"bob@x.org"_s});
    const struct
    {
        QString typed, shown;
        SaveStatus status;
    } cases[] = {
        {u"BOB@X.ORG"_s, u"ann@x.org"_s, SaveStatus::KeyTaken},
        {u"ann@x"_s, u"ann@x.org"_s, SaveStatus::InvalidKey},
        {u"zoe@x.org"_s, u"gone@x.org"_s, SaveStatus::Failed},
    };
    for (const auto &c : cases) {
        ProfileForm form = profileForm(c.typed);
        form.firstName = u"Changed"_s;
        const RecordSave save = updateProfile(App::DBUserProfiles(), c.shown, form, kSaveTime);
        EXPECT_EQ(save.status, c.status) << c.typed.toStdString();
        // Whatever the outcome, no transaction may be left open.
        EXPECT_FALSE(App::DBUserProfiles().inTransaction());
    }
    EXPECT_EQ(profile(u"ann@x.org"_s, "FirstName"), u"Ann"_s);
    // No row holds the save time, so none of the three refused saves wrote anything.
    EXPECT_EQ(
        App::DBUserProfiles().count(u"SELECT COUNT(*) FROM UserProfiles WHERE UpdateDate = ?"_s, {kSaveTime}),
        0);
}

// ---- Lists

TEST_F(RecordUpdateTest, aListChangeIsANewLabelOrAFlagButNotTheDescription)
{
    addList(u"News"_s, u"Our news"_s);
    ListForm unchanged{u"News"_s, u"Other text"_s};
    // Only the description differs here, which does not count as a change.
    EXPECT_EQ(isListChange(App::DBMailingLists(), u"News"_s, unchanged), false);
    ListForm renamed = unchanged;
    // A label differing only in letter case counts as a change.
    renamed.label = u"news"_s;
    EXPECT_EQ(isListChange(App::DBMailingLists(), u"News"_s, renamed), true);
    // Each of the four flags is ticked alone through a pointer to member, and each one counts as a
    // change.
    for (bool ListForm::*flag :
         {&ListForm::internal, &ListForm::sendWelcome, &ListForm::sendGoodbye, &ListForm::requireOptOut}) {
        ListForm ticked = unchanged;
        ticked.*flag = true;
        EXPECT_EQ(isListChange(App::DBMailingLists(), u"News"_s, ticked), true);
    }
    QString error;
    // A list that is not stored gives no answer at all, and the reason is put into error.
    EXPECT_FALSE(isListChange(App::DBMailingLists(), u"Gone"_s, unchanged, &error).has_value());
    EXPECT_TRUE(error.contains(u"no longer stored"_s));
}

TEST_F(RecordUpdateTest, aConfirmedRenameCarriesActiveEntriesDropsPendingOnesAndKeepsOtherLists)
{
    addList(u"News"_s, u"Our news"_s);
    addList(u"MyNews"_s);
    // The suffix of an active entry dated kOld.
    const QString ok = u",OK,"_s + kOld + u"|"_s;
    const struct
    {
        QString email, stored, confirmed, unconfirmed;
    } profiles[] = {
        {u"a@x.org"_s, u"News"_s + ok + u"MyNews"_s + ok, u"Daily"_s + ok + u"MyNews"_s + ok,
         u"News"_s + ok + u"MyNews"_s + ok},
        {u"b@x.org"_s, u"Newsletter,OPTIN,"_s + kOld + u"|News,OPTIN,"_s + kOld + u"|"_s,
         u"Newsletter,OPTIN,"_s + kOld + u"|"_s,
         u"Newsletter,OPTIN,"_s + kOld + u"|News,OPTIN,"_s + kOld + u"|"_s},
        {u"c@x.org"_s, u"news,OPTOUT,"_s + kOld + u"|"_s, QString(), u"news,OPTOUT,"_s + kOld + u"|"_s},
        {u"d@x.org"_s, u"MyNews"_s + ok, u"MyNews"_s + ok, u"MyNews"_s + ok},
    };
    for (const auto &p : profiles)
        addProfile({.email = p.email, .subscribedLists = p.stored});
    addScheduledFor(u"s1"_s, u"News"_s, u"English"_s);
    addScheduledFor(u"s2"_s, u"MyNews"_s, u"English"_s);
    // Labels are unique ignoring letter case: a target written in another case is this list.
    addScheduledFor(u"s3"_s, u"NEWS"_s, u"English"_s);
    addArchived({.identifier = u"m1"_s, .list = u"News"_s});

    // Only the description: entries stay, the row is written.
    RecordSave save = updateList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(), u"News"_s,
                                 {u"News"_s, u"New text"_s}, false, kSaveTime);
    ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();
    for (const auto &p : profiles)
        EXPECT_EQ(profile(p.email, "SubscribedLists"), p.unconfirmed) << p.email.toStdString();
    EXPECT_EQ(field(App::DBMailingLists(), u"SELECT Description FROM Lists WHERE Label = 'News'"_s),
              u"New text"_s);

    ListForm daily{u"Daily"_s, u"Every day"_s};
    daily.internal = true;
    daily.sendWelcome = true;
    save = updateList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(), u"News"_s, daily,
                      true, kSaveTime);
    ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();
    for (const auto &p : profiles) {
        EXPECT_EQ(profile(p.email, "SubscribedLists"), p.confirmed) << p.email.toStdString();
        // The rename rewrites subscriptions without dating the profiles; they keep the fixture's
        // UpdateDate.
        EXPECT_EQ(profile(p.email, "UpdateDate"), u"2010-01-01 10:00:00"_s);
    }
    sql::RecordSet row = App::DBMailingLists().select(u"SELECT * FROM Lists WHERE Label = 'Daily'"_s);
    EXPECT_EQ(row.field(u"InternalList"_s), u"TRUE"_s);
    EXPECT_EQ(row.field(u"SendWelcomeMail"_s), u"TRUE"_s);
    EXPECT_EQ(row.field(u"RequireOptOut"_s), u"FALSE"_s);
    EXPECT_EQ(row.field(u"UpdateDate"_s), kSaveTime);
    // s1 and s3 now target Daily, s2 on MyNews does not, and none is dated, while the archived
    // mailing keeps News.
    EXPECT_EQ(scheduled(u"s1"_s, "TargetList"), u"Daily"_s);
    EXPECT_EQ(scheduled(u"s2"_s, "TargetList"), u"MyNews"_s);
    EXPECT_EQ(scheduled(u"s3"_s, "TargetList"), u"Daily"_s);
    EXPECT_EQ(scheduled(u"s1"_s, "UpdateDate"), kOld);
    EXPECT_EQ(field(App::DBMailArchive(), u"SELECT TargetList FROM Archive"_s), u"News"_s);
    // The returned row is the list row built with running number 0 and the new label and
    // description.
    EXPECT_EQ(save.row, listRow(0, u"Daily"_s, u"Every day"_s));
}

TEST_F(RecordUpdateTest, anEngineErrorInAnyFileRollsBackAllThreeAndALateCommitFailureNamesTheCommittedFile)
{
    addList(u"News"_s);
    const QString stored = u"News,OK,"_s + kOld + u"|"_s;
    addProfile({.email = u"a@x.org"_s, .subscribedLists = stored});
    addScheduledFor(u"s1"_s, u"News"_s, u"English"_s);
    const auto rename = [] {
        return updateList(App::DBMailingLists(), App::DBUserProfiles(), App::DBScheduler(), u"News"_s,
                          {u"Daily"_s, QString()}, true, kSaveTime);
    };

    // Every scheduler UPDATE fails, so the rename fails after the lists and profiles have been
    // changed inside their own transactions.
    refuseUpdates(App::DBScheduler(), "Redidaza");
    RecordSave save = rename();
    EXPECT_EQ(save.status, SaveStatus::Failed);
    EXPECT_TRUE(save.write.error.contains(u"refused by test"_s)) << save.write.error.toStdString();
    // Nothing was committed, and the label and the profile's entry are both back to how they were.
    EXPECT_TRUE(save.write.committed.isEmpty());
    EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists WHERE Label = 'News'"_s), 1);
    EXPECT_EQ(profile(u"a@x.org"_s, "SubscribedLists"), stored);
    // The trigger is dropped before the second attempt; News is still stored, so the same rename
    // can run again.
    ASSERT_TRUE(App::DBScheduler().execute(u"DROP TRIGGER RefuseUpdates"_s));
    ASSERT_TRUE(App::DBScheduler().commit());

    // A deferred foreign key fails the profiles' commit after the lists' went through.
    failProfileCommitsAfterUpdates();
    // Only MailingLists.db went through, so Daily stays in the lists while the profile and the
    // scheduled mailing keep News; the scheduler was not committed either.
    save = rename();
    EXPECT_EQ(save.status, SaveStatus::Failed);
    EXPECT_EQ(save.write.committed, QStringList{u"MailingLists.db"_s});
    // failureText appends the committed files to the error, so the message tells which file now
    // differs from the others.
    EXPECT_EQ(failureText(save.write), save.write.error + u" (already committed: MailingLists.db)"_s);
    EXPECT_EQ(App::DBMailingLists().count(u"SELECT COUNT(*) FROM Lists WHERE Label = 'Daily'"_s), 1);
    EXPECT_EQ(profile(u"a@x.org"_s, "SubscribedLists"), stored);
    EXPECT_EQ(scheduled(u"s1"_s, "TargetList"), u"News"_s);
}

// ---- Languages

TEST_F(RecordUpdateTest, aLanguageRenameReachesProfilesAndScheduledMailingsButNotTheArchive)
{
    // german is the default language, which the renamed row must keep.
    addLanguage(u"german"_s, u"TRUE"_s);
    addLanguage(u"English"_s);
    addProfile({.email = u"a@x.org"_s, .language = u"german"_s});
    // b stores GERMAN and s2 stores German; both must be renamed as well.
    addProfile({.email = u"b@x.org"_s, .language = u"GERMAN"_s});
    addProfile({.email = u"c@x.org"_s, .language = u"English"_s});
    addScheduledFor(u"s1"_s, u"News"_s, u"german"_s);
    addScheduledFor(u"s2"_s, u"News"_s, u"German"_s);
    addArchived({.identifier = u"m1"_s, .language = u"german"_s});
    // The ten texts are stored in order; per the checks below, text 0 lands in OptInSubject and
    // text 9 in ErrorNotificationMessageBody.
    LanguageForm form{u"Deutsch"_s, {}};
    for (int at = 0; at < 10; ++at)
        form.texts[at] = u"text "_s + QString::number(at);

    RecordSave save = updateLanguage(App::DBMailingLanguages(), App::DBUserProfiles(), App::DBScheduler(),
                                     u"german"_s, form, kSaveTime);
    ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();
    EXPECT_EQ(profile(u"a@x.org"_s, "Language"), u"Deutsch"_s);
    // Profiles take the new name without being dated.
    EXPECT_EQ(profile(u"a@x.org"_s, "UpdateDate"), u"2010-01-01 10:00:00"_s);
    // Labels are unique ignoring letter case: the language written in another case is this one.
    EXPECT_EQ(profile(u"b@x.org"_s, "Language"), u"Deutsch"_s);
    EXPECT_EQ(profile(u"c@x.org"_s, "Language"), u"English"_s);
    EXPECT_EQ(scheduled(u"s1"_s, "Language"), u"Deutsch"_s);
    EXPECT_EQ(scheduled(u"s2"_s, "Language"), u"Deutsch"_s);
    // The archive keeps the language the mailing was sent in.
    EXPECT_EQ(field(App::DBMailArchive(), u"SELECT Language FROM Archive"_s), u"german"_s);
    sql::RecordSet row =
        App::DBMailingLanguages().select(u"SELECT * FROM Languages WHERE Label = 'Deutsch'"_s);
    EXPECT_EQ(row.field(u"OptInSubject"_s), u"text 0"_s);
    EXPECT_EQ(row.field(u"ErrorNotificationMessageBody"_s), u"text 9"_s);
    EXPECT_EQ(row.field(u"DefaultLanguage"_s), u"TRUE"_s);
    EXPECT_EQ(row.field(u"UpdateDate"_s), kSaveTime);
    EXPECT_EQ(save.row,
              refilledRow(languagesRows(App::DBMailingLanguages()), RecordPage::Languages, u"Deutsch"_s));
    // The default language's row shows its label followed by "(default language)".
    EXPECT_EQ(save.row.at(0).text, u"Deutsch (default language)"_s);

    // An error in the last file rolls the language and its profiles back as well.
    refuseUpdates(App::DBScheduler(), "Redidaza");
    form.label = u"German"_s;
    save = updateLanguage(App::DBMailingLanguages(), App::DBUserProfiles(), App::DBScheduler(), u"Deutsch"_s,
                          form, u"2024-07-01 00:00:00"_s);
    EXPECT_EQ(save.status, SaveStatus::Failed);
    EXPECT_EQ(App::DBMailingLanguages().count(u"SELECT COUNT(*) FROM Languages WHERE Label = 'Deutsch'"_s),
              1);
    EXPECT_EQ(profile(u"a@x.org"_s, "Language"), u"Deutsch"_s);
}

// ---- Templates and scheduled mailings

TEST_F(RecordUpdateTest, aTemplateStoresItsPackedFilesAndAFileThatCannotBePackedFailsBeforeAnyWrite)
{
    addTemplate(u"Offer"_s, u"Old"_s);
    addTemplate(u"Other"_s, u"Other"_s);
    QTemporaryDir folder;
    // Writes a file into the attachment folder; ASSERT inside the lambda only leaves the lambda.
    const auto put = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The fourth field is the attachment folder, empty at first.
    MailingForm form{u"Subject"_s, u"Text"_s, u"<p>HTML</p>"_s, folder.path()};
    const auto stored = [] {
        return App::DBMailingTemplates()
            .select(u"SELECT * FROM Templates WHERE Label = 'Sale'"_s)
            .value(u"Attachments"_s);
    };

    RecordSave save = updateTemplate(App::DBMailingTemplates(), u"Offer"_s, u"Sale"_s, form, kSaveTime);
    ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();
    // An empty folder is stored as "None", and the row's attachment flag is false.
    EXPECT_EQ(stored().toString(), u"None"_s);
    EXPECT_EQ(save.row, templateRow(0, u"Sale"_s, u"Subject"_s, false));

    // Files, the "_" and "." ones too, are packed; a subfolder and a link are not.
    put(u"price list.pdf"_s, "pdf");
    put(u"_notes"_s, "n");
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"sub"_s));
    ASSERT_TRUE(QFile::link(folder.filePath(u"price list.pdf"_s), folder.filePath(u"link"_s)));
    // The label is unchanged this time; the folder now holds two files, a subfolder and a link.
    save = updateTemplate(App::DBMailingTemplates(), u"Sale"_s, u"Sale"_s, form, kSaveTime);
    ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();
    QTemporaryDir unpacked;
    zelt::platform::UnpackReport report;
    ASSERT_TRUE(zelt::platform::unpackVolume(stored().toByteArray(), unpacked.path(), report));
    // The volume unpacks to the two plain files only, and cell 3 marks the attachments with X.
    EXPECT_EQ(report.extracted, (QStringList{u"_notes"_s, u"price list.pdf"_s}));
    EXPECT_EQ(save.row.at(3).text, u"X"_s);
    // The running number is the list's own.
    ListRow refilled =
        refilledRow(templatesRows(App::DBMailingTemplates()), RecordPage::Templates, u"Sale"_s);
    ASSERT_FALSE(refilled.isEmpty());
    // Cell 0 holds the running number, which the refill gives by position in the whole list, so it
    // is copied from the saved row before the two are compared.
    refilled[0] = save.row.at(0);
    EXPECT_EQ(save.row, refilled);

    // A name with a control character cannot be packed, so the save fails, the error names the
    // file, and the subject and transaction show nothing was written.
    put(u"bad\u0001name"_s, "x");
    form.subject = u"Changed"_s;
    save = updateTemplate(App::DBMailingTemplates(), u"Sale"_s, u"Sale"_s, form, u"2025-01-01 00:00:00"_s);
    EXPECT_EQ(save.status, SaveStatus::Failed);
    EXPECT_TRUE(save.write.error.contains(u"bad\u0001name"_s)) << save.write.error.toStdString();
    EXPECT_EQ(field(App::DBMailingTemplates(), u"SELECT Subject FROM Templates WHERE Label = 'Sale'"_s),
              u"Subject"_s);
    EXPECT_FALSE(App::DBMailingTemplates().inTransaction());
}

TEST_F(RecordUpdateTest, aScheduledMailingStoresItsRuleAndListsItInWords)
{
    // s1 starts with time code 7.
    addScheduled(u"s1"_s, u"7"_s);
    QTemporaryDir folder;
    const MailingForm form{u"Hello"_s, u"Text"_s, QString(), folder.path()};
    const struct
    {
        QString timeCode, listed;
    } rules[] = {
        {u"24.12"_s, u"24. December"_s},
        {u"29.2"_s, u"29. February"_s},
        {u"1"_s, u"1 day after subscription"_s},
        {u"30"_s, u"30 days after subscription"_s},
    };
    for (const auto &rule : rules) {
        const RecordSave save = updateScheduledMailing(
            App::DBScheduler(), u"s1"_s, {u"German"_s, u"Sport"_s, rule.timeCode}, form, kSaveTime, 2024);
        ASSERT_EQ(save.status, SaveStatus::Saved) << save.write.error.toStdString();
        EXPECT_EQ(scheduled(u"s1"_s, "TimeCode"), rule.timeCode);
        EXPECT_EQ(save.row.at(0).text, rule.listed);
        // The same year, 2024, goes to the save and the refill, so the two rows can be compared.
        EXPECT_EQ(save.row,
                  refilledRow(schedulerRows(App::DBScheduler(), 2024), RecordPage::Scheduler, u"s1"_s));
    }
    EXPECT_EQ(scheduled(u"s1"_s, "TargetList"), u"Sport"_s);
    EXPECT_EQ(scheduled(u"s1"_s, "Language"), u"German"_s);
    EXPECT_EQ(scheduled(u"s1"_s, "Subject"), u"Hello"_s);
    EXPECT_EQ(scheduled(u"s1"_s, "UpdateDate"), kSaveTime);
    // The empty attachment folder is stored as "None".
    EXPECT_EQ(scheduled(u"s1"_s, "Attachments"), u"None"_s);

    // s2 was never stored, so the save fails and names the missing mailing.
    const RecordSave gone = updateScheduledMailing(App::DBScheduler(), u"s2"_s,
                                                   {u"German"_s, u"Sport"_s, u"3"_s}, form, kSaveTime, 2024);
    EXPECT_EQ(gone.status, SaveStatus::Failed);
    EXPECT_TRUE(gone.write.error.contains(u"scheduled mailing \"s2\" is no longer stored"_s));
}

} // namespace
