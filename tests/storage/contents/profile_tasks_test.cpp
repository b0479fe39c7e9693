// The bulk tasks on marked profiles below the window, on real encrypted files: what each task stores,
// which profiles are written and dated (every marked one, changed or not; for the opt-in tasks those
// whose subscriptions mention "OPTIN"), the rows built from the stored values, and one transaction that
// an error anywhere leaves unwritten.

#include "contents_fixture.h"

#include "storage/contents/profile_tasks.h"

using namespace Qt::StringLiterals;
using namespace zelt::storage::contents;
namespace sql = zelt::sql;

namespace {

// The time every task in this file runs with; a profile the task writes carries it as UpdateDate,
// which tells written profiles from untouched ones.
const QString kTaskTime = u"2024-06-01 12:00:00"_s;
// Every profile starts with this UpdateDate, so one that still holds it after the task was not
// written.
const QString kOld = u"2010-01-01 10:00:00"_s;

// The four columns a task may change, compared as a whole so one EXPECT_EQ checks them together;
// UpdateDate is read on its own because whether it moves depends on the case.
struct Stored
{
    QString subscribedLists, language, status, deliverability;
    friend bool operator==(const Stored &, const Stored &) = default;
};

// Lets gtest print a Stored value as its four texts when a comparison fails.
void PrintTo(const Stored &s, std::ostream *out)
{
    *out << "{" << s.subscribedLists.toStdString() << " / " << s.language.toStdString() << " / "
         << s.status.toStdString() << " / " << s.deliverability.toStdString() << "}";
}

// One row of the table: the change to run, the values both profiles start with, and what the
// marked profile must hold afterward.
struct TaskCase
{
    const char *name;
    ProfileTaskChange change;
    Stored before;
    Stored after;
    bool dated = true; // the marked profile is written with the task time as UpdateDate
};

class ProfileTasks : public zelt::test::ContentsDatabases
{
protected:
    // Stores a profile with the given values and kOld as UpdateDate; all other columns come from
    // the fixture's defaults.
    static void add(const QString &email, const Stored &s)
    {
        addProfile({.email = email,
                    .status = s.status,
                    .deliverability = s.deliverability,
                    .subscribedLists = s.subscribedLists,
                    .updateDate = kOld,
                    .language = s.language});
    }
    // Returns the seven selected columns in SELECT order, so index 4 is UpdateDate; with no
    // matching row the list stays empty and value(4) yields an empty string.
    static QStringList read(const QString &email)
    {
        QStringList values;
        App::DBUserProfiles().selectTexts(
            u"SELECT SubscribedLists,Language,ProfileStatus,Deliverability,UpdateDate,FirstName,LastName "
            "FROM UserProfiles WHERE EMailAddress = ?"_s,
            {email}, [&values](const QString *columns) {
                // The callback runs once per matching row, so two rows with this address would
                // give fourteen values.
                for (int i = 0; i < 7; ++i)
                    values.append(columns[i]);
            });
        return values;
    }
    static Stored stored(const QString &email)
    {
        const QStringList v = read(email);
        // Anything but exactly seven values, meaning no row or more than one, becomes the "<no
        // row>" marker, which no case expects.
        return v.size() == 7 ? Stored{v[0], v[1], v[2], v[3]} : Stored{u"<no row>"_s, {}, {}, {}};
    }
    // Builds the rows exactly as a refill of the page does and picks the one whose cell 1 holds
    // the address; an empty row is returned when none matches.
    static ListRow refilledRow(const QString &email)
    {
        const PageRows refill = userProfilesRows(App::DBUserProfiles());
        for (const ListRow &row : refill.rows) {
            if (row.value(1).text == email)
                return row;
        }
        return {};
    }
};

TEST_F(ProfileTasks, eachTaskStoresItsColumnAndWritesTheProfilesItMust)
{
    const auto lists = [](QStringList labels) {
        return ProfileTaskChange{.task = ProfileTask::ManageSubscriptions, .lists = labels};
    };
    // Per the cases below, position 0 makes a profile OK, 1 DISABLED and 2 BLOCKED.
    const auto status = [](int position) { return ProfileTaskChange{.task = ProfileTask::ChangeStatus, .status = position}; };
    const ProfileTaskChange confirm{.task = ProfileTask::ConfirmOptIns};
    const ProfileTaskChange remove{.task = ProfileTask::RemoveOptIns};
    const ProfileTaskChange reset{.task = ProfileTask::ResetDeliverability};
    const QString d = u"2020-02-02 02:02:02"_s;
    // A and C are pending opt-ins, B is active and D is opted out, all dated d, so the confirm and
    // remove cases show exactly which entries each task touches.
    const QString mixed = u"A,OPTIN,"_s + d + u"|B,OK,"_s + d + u"|C,OPTIN,"_s + d + u"|D,OPTOUT,"_s + d + u"|"_s;
    const QString t = kTaskTime;

    // Subscriptions are stored as "Label,STATE,date|" entries. In the first case News (active, not
    // chosen) goes, Sport (pending, chosen) becomes OK dated t in its place, Jazz (opted out)
    // keeps d, and Tech (chosen, absent) is appended with t.
    const TaskCase cases[] = {
        {"chosen lists become active, pending of others stay, active of others go",
         lists({u"Sport"_s, u"Tech"_s}),
         {u"News,OK,"_s + d + u"|Sport,OPTIN,"_s + d + u"|Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"Sport,OK,"_s + t + u"|Jazz,OPTOUT,"_s + d + u"|Tech,OK,"_s + t + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"no list chosen keeps only the pending entries", lists({}),
         {u"News,OK,"_s + d + u"|Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"an active list chosen again (other letter case) is dated with the task time", lists({u"news"_s}),
         {u"News,OK,"_s + d + u"|Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"News,OK,"_s + t + u"|Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"subscriptions left as they were are written all the same", lists({}),
         {u"Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"language set", {.task = ProfileTask::ChangeLanguage, .language = u"Deutsch"_s},
         {{}, u"English"_s, u"OK"_s, u"100"_s}, {{}, u"Deutsch"_s, u"OK"_s, u"100"_s}},
        {"the language a profile has", {.task = ProfileTask::ChangeLanguage, .language = u"English"_s},
         {{}, u"English"_s, u"OK"_s, u"100"_s}, {{}, u"English"_s, u"OK"_s, u"100"_s}},
        {"active turns the -1 of an inactive profile into 100", status(0),
         {{}, u"English"_s, u"DISABLED"_s, u"-1"_s}, {{}, u"English"_s, u"OK"_s, u"100"_s}},
        {"active keeps another rate", status(0), {{}, u"English"_s, u"BLOCKED"_s, u"55"_s},
         {{}, u"English"_s, u"OK"_s, u"55"_s}},
        {"disabled keeps the stored rate", status(1), {{}, u"English"_s, u"OK"_s, u"55"_s},
         {{}, u"English"_s, u"DISABLED"_s, u"55"_s}},
        {"blocked keeps the stored rate", status(2), {{}, u"English"_s, u"DISABLED"_s, u"87"_s},
         {{}, u"English"_s, u"BLOCKED"_s, u"87"_s}},
        {"blocked on a blocked profile", status(2), {{}, u"English"_s, u"BLOCKED"_s, u"-1"_s},
         {{}, u"English"_s, u"BLOCKED"_s, u"-1"_s}},
        {"opt-ins confirmed in place, opt-outs untouched", confirm, {mixed, u"English"_s, u"OK"_s, u"100"_s},
         {u"A,OK,"_s + t + u"|B,OK,"_s + d + u"|C,OK,"_s + t + u"|D,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s,
          u"100"_s}},
        {"the opt-in of an active list goes, the active entry keeps its date", confirm,
         {u"B,OK,"_s + d + u"|B,OPTIN,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"B,OK,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"OPTIN only inside a label is no opt-in, but the profile is dated", confirm,
         {u"OPTINFO,OK,"_s + d + u"|Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"OPTINFO,OK,"_s + d + u"|Jazz,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"an opt-in stored in small letters is confirmed", confirm,
         {u"A,optin,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"A,OK,"_s + t + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"no opt-in to confirm", confirm, {u"D,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"D,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}, false},
        {"opt-ins removed whole", remove, {mixed, u"English"_s, u"OK"_s, u"100"_s},
         {u"B,OK,"_s + d + u"|D,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"no opt-in to remove", remove, {u"D,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"D,OPTOUT,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}, false},
        {"OPTIN only inside a label is nothing to remove, but the profile is dated", remove,
         {u"OPTIN-news,OK,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s},
         {u"OPTIN-news,OK,"_s + d + u"|"_s, u"English"_s, u"OK"_s, u"100"_s}},
        {"rate reset whatever the status", reset, {{}, u"English"_s, u"DISABLED"_s, u"-1"_s},
         {{}, u"English"_s, u"DISABLED"_s, u"100"_s}},
        {"rate already 100", reset, {{}, u"English"_s, u"OK"_s, u"100"_s}, {{}, u"English"_s, u"OK"_s, u"100"_s}},
    };
    for (const TaskCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(App::DBUserProfiles().execute(u"DELETE FROM UserProfiles"_s));
        ASSERT_TRUE(App::DBUserProfiles().commit());
        add(u"marked@x.org"_s, c.before);
        add(u"other@x.org"_s, c.before);

        const ProfileTaskOutcome outcome =
            runProfileTask(App::DBUserProfiles(), {u"marked@x.org"_s, u"gone@x.org"_s}, c.change, kTaskTime);
        ASSERT_TRUE(outcome.write.ok) << outcome.write.error.toStdString();
        EXPECT_EQ(stored(u"marked@x.org"_s), c.after);
        // Only the two opt-in cases without any OPTIN state leave the date at kOld; every other
        // case dates the profile even when its values stay the same.
        EXPECT_EQ(read(u"marked@x.org"_s).value(4), c.dated ? kTaskTime : kOld);
        EXPECT_EQ(outcome.written, c.dated ? 1 : 0);
        EXPECT_EQ(stored(u"other@x.org"_s), c.before);
        EXPECT_EQ(read(u"other@x.org"_s).value(4), kOld);
        // Rows for the profiles found, exactly as a refill builds them.
        EXPECT_EQ(outcome.rows.keys(), QStringList{u"marked@x.org"_s});
        // The outcome's row must equal the refill's row, so a page can replace its row without
        // reloading everything.
        EXPECT_EQ(outcome.rows.value(u"marked@x.org"_s), refilledRow(u"marked@x.org"_s));
    }
}

// A statement failing on one profile in the middle of the pass: the pass goes on, and at its end the
// first error is reported and nothing of the task is stored.
TEST_F(ProfileTasks, anErrorAnywhereInThePassLeavesEveryProfileAsItWas)
{
    // All three profiles start at rate 55, so a reset to 100 would show on each one that got
    // written.
    for (const char *email : {"a@x.org", "b@x.org", "c@x.org"})
        add(QString::fromLatin1(email), {{}, u"English"_s, u"OK"_s, u"55"_s});
    sql::Connection &profiles = App::DBUserProfiles();
    // The trigger aborts any UPDATE of b's row; b sits between a and c in the marked list, so a is
    // attempted before the failure and c after it.
    ASSERT_TRUE(profiles.execute(u"CREATE TRIGGER RefuseB BEFORE UPDATE ON UserProfiles WHEN OLD.EMailAddress = "
                                 "'b@x.org' BEGIN SELECT RAISE(ABORT, 'refused for b'); END"_s));
    // Committed so the trigger is already stored when the task begins its own writes.
    ASSERT_TRUE(profiles.commit());

    const ProfileTaskOutcome outcome =
        runProfileTask(profiles, {u"a@x.org"_s, u"b@x.org"_s, u"c@x.org"_s},
                       {.task = ProfileTask::ResetDeliverability}, kTaskTime);
    EXPECT_FALSE(outcome.write.ok);
    // The error is the engine's prefix followed by the trigger's own message, the first error of
    // the pass.
    EXPECT_TRUE(outcome.write.error.startsWith(u"DB engine error... "_s)) << outcome.write.error.toStdString();
    EXPECT_TRUE(outcome.write.error.endsWith(u"refused for b"_s)) << outcome.write.error.toStdString();
    EXPECT_TRUE(outcome.rows.isEmpty());
    // The failed pass must not leave a transaction open on the connection.
    EXPECT_FALSE(profiles.inTransaction());
    // a is checked too, and it comes before b in the pass, so this shows the whole pass was rolled
    // back and not just b's update.
    for (const char *email : {"a@x.org", "b@x.org", "c@x.org"}) {
        EXPECT_EQ(stored(QString::fromLatin1(email)).deliverability, u"55"_s) << email;
        EXPECT_EQ(read(QString::fromLatin1(email)).value(4), kOld) << email;
    }
}

} // namespace
