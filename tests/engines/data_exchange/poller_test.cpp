/*
 * Drives a DataExchangePoller through hooks that all read or write fields of the fixture, so a
 * test changes those fields between ticks and the poller sees them on its next tick. Each tick
 * fills the shared dictionary with a Status code and optional keys, empties both logs and calls
 * the poller once. The poller's effects are then compared as two ordered lists: the progress
 * window's calls in view.calls, and the page-side actions in page. The tests cover phase lines,
 * end codes and the address listing of a test run.
 */
#include "engines/data_exchange/data_exchange_poller.h"

#include "engines/data_exchange/data_exchange_keys.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

namespace dx = zelt::engines::data_exchange;
using zelt::engines::RgbColor;

// A progress window that notes what is set on it, one line per call.
class NotingView : public zelt::engines::ProgressView
{
public:
    // Each override appends exactly one line, so a test can check the order and number of calls as
    // well as their values.
    void setStatusText(const QString &text) override { calls.append(u"status "_s + text); }
    void setStatusColor(RgbColor c) override
    {
        // Gives "color r,g,b", the form the end-code test compares against its ready and failed
        // colors.
        calls.append(u"color %1,%2,%3"_s.arg(c.red).arg(c.green).arg(c.blue));
    }
    void setInformationText(const QString &text) override { calls.append(u"info "_s + text); }
    void setBarMaximum(int maximum) override { calls.append(u"max %1"_s.arg(maximum)); }
    void setBarValue(int value) override { calls.append(u"value %1"_s.arg(value)); }
    void setButtonEnabled(bool enabled) override { calls.append(enabled ? u"enabled"_s : u"disabled"_s); }
    void setButtonCaption(const QString &caption) override { calls.append(u"caption "_s + caption); }

    QStringList calls;
};

class Poller : public ::testing::Test
{
protected:
    // Every hook captures this, so it reads the fixture's current state on each call.
    Poller()
    {
        dx::DataExchangePollerHooks hooks;
        hooks.communication = [this] { return communication; };
        // Setting withView to false makes the poller see no window, as in the last step of
        // endCodesFinishTheJobOnce.
        hooks.view = [this]() -> zelt::engines::ProgressView * { return withView ? &view : nullptr; };
        hooks.importRunning = [this] { return importRunning; };
        hooks.exportRunning = [this] { return exportRunning; };
        // Builds a hook that appends a fixed label to page, so a page action is checked by name
        // and position.
        const auto note = [this](const QString &what) { return [this, what] { page.append(what); }; };
        hooks.disableImportStart = note(u"import start off"_s);
        hooks.disableExportStart = note(u"export start off"_s);
        hooks.resetPage = note(u"reset"_s);
        hooks.refreshRecordPages = note(u"refresh"_s);
        hooks.foundData = [this] { return found; };
        hooks.appendTestRunResults = [this](const QString &text) { page.append(u"listing "_s + text); };
        hooks.clearChoices = note(u"choices cleared"_s);
        hooks.startStatistics = note(u"statistics"_s);
        hooks.disableTimer = note(u"timer off"_s);
        // Built last, once every hook is set.
        poller = std::make_unique<dx::DataExchangePoller>(hooks);
    }
    void tick(int status, const QVariantMap &more = {})
    {
        // Status is inserted after the extra keys, so a Status in more is overwritten by the
        // argument.
        QVariantMap keys = more;
        keys.insert(u"Status"_s, status);
        communication->reset(keys);
        // Both logs are emptied first, so each assertion sees only this tick's effects.
        view.calls.clear();
        page.clear();
        poller->tick();
    }

    std::shared_ptr<zelt::platform::SharedDictionary> communication =
        std::make_shared<zelt::platform::SharedDictionary>();
    std::shared_ptr<dx::FoundAddresses> found = std::make_shared<dx::FoundAddresses>();
    NotingView view;
    bool withView = true;
    bool importRunning = false;
    bool exportRunning = false;
    QStringList page;
    std::unique_ptr<dx::DataExchangePoller> poller;
};

TEST_F(Poller, phasesShowTheirLineAndBar)
{
    // With no job running, an idle status touches no window.
    tick(0);
    EXPECT_TRUE(view.calls.isEmpty());

    importRunning = true;
    // A running import disables the export start.
    tick(0);
    EXPECT_EQ(page, QStringList{u"export start off"_s});

    tick(100);
    EXPECT_EQ(view.calls, (QStringList{u"status Please specify the source file for being imported."_s, u"max 0"_s,
                                       u"enabled"_s}));
    // Progress 66.9 shows as bar value 66, and a phase with progress sets the bar maximum to 100.
    tick(112, {{u"Progress"_s, 66.9}});
    EXPECT_EQ(view.calls, (QStringList{u"status I'm comparing found data with existing profiles. Please be patient..."_s,
                                       u"max 100"_s, u"value 66"_s}));
    tick(114);
    // Status 114 puts the bar back to 0.
    EXPECT_EQ(view.calls.last(), u"value 0"_s);
    importRunning = false;
    exportRunning = true;
    // A running export disables the import start instead.
    tick(210, {{u"Progress"_s, 100.0}});
    EXPECT_EQ(page, QStringList{u"import start off"_s});
    EXPECT_EQ(view.calls.last(), u"value 100"_s);

    // A code of no table changes nothing; an end code waits for the thread to return.
    tick(113);
    EXPECT_TRUE(view.calls.isEmpty());
    tick(89);
    EXPECT_TRUE(view.calls.isEmpty());
    // The page still only reports the running export, so 89 finished nothing here.
    EXPECT_EQ(page, QStringList{u"import start off"_s});
}

// For each end code the view gets color, status, info, bar maximum 100 and value 0, an enabled
// button captioned Close, and the page gets reset and timer off after any job-specific steps.
TEST_F(Poller, endCodesFinishTheJobOnce)
{
    // Red marks a failed job, the greenish color a successful one.
    const QString failed = u"color 255,0,0"_s;
    const QString ready = u"color 0,194,144"_s;
    const struct
    {
        int status;
        const char *job;
        QString color;
        QString info;
        QStringList page;
    } rows[] = {
        {87, "Import", ready, u"info result"_s, {u"reset"_s, u"timer off"_s}},
        {89, "Import", ready, u"info result"_s, {u"refresh"_s, u"reset"_s, u"statistics"_s, u"timer off"_s}},
        {89, "Export", ready, u"info result"_s, {u"reset"_s, u"statistics"_s, u"timer off"_s}},
        {95, "Export", failed, u"info result"_s, {u"reset"_s, u"timer off"_s}},
        {96, "Import", failed, u"info result"_s, {u"reset"_s, u"timer off"_s}},
        {97, "Import", failed, u"info result"_s, {u"reset"_s, u"timer off"_s}},
        {98, "Import", failed, u"info Unfortunately the task could not be completed due to a database error."_s,
         {u"reset"_s, u"timer off"_s}},
        {99, "Export", failed, u"info This task has been cancelled upon your request."_s, {u"reset"_s, u"timer off"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        // StatisticsOutput becomes the info line for codes 87 to 97; 98 and 99 show fixed texts
        // instead.
        tick(row.status, {{u"Job"_s, QLatin1String(row.job)}, {u"StatisticsOutput"_s, u"result"_s}});
        EXPECT_EQ(page, row.page);
        const bool success = row.color == ready;
        EXPECT_EQ(view.calls, (QStringList{row.color,
                                           success ? u"status The task has been successfully completed."_s
                                                   : u"status Sorry, the task could not be completed successfully."_s,
                                           row.info, u"max 100"_s, u"value 0"_s, u"enabled"_s, u"caption Close"_s}));
    }

    // Without its window a job is still finished.
    withView = false;
    // With no window, only the page steps run.
    tick(99);
    EXPECT_EQ(page, (QStringList{u"reset"_s, u"timer off"_s}));
}

TEST_F(Poller, aTestRunListsAtMost99AddressesAndClearsTheChoices)
{
    // Only the second of 150 addresses has extra text, which the listing shows after a colon.
    for (int i = 1; i <= 150; ++i)
        found->add(u"a%1@x.org"_s.arg(i), i == 2 ? u"Mr\tAnn\t"_s : QString());
    tick(88, {{u"StatisticsOutput"_s, u"result"_s}});
    // The third entry is not checked here.
    ASSERT_EQ(page.size(), 3);
    EXPECT_EQ(page.at(1), u"choices cleared"_s);
    // Drops the "listing " label to get the text the poller passed.
    const QStringList lines = page.at(0).mid(QStringLiteral("listing ").size()).split(u'\n');
    // The split gives 100 parts because the last of the 99 lines ends with a newline.
    ASSERT_EQ(lines.size(), 100); // 99 lines, each ended
    EXPECT_EQ(lines.at(0), u"a1@x.org"_s);
    EXPECT_EQ(lines.at(1), u"a2@x.org: Mr\tAnn\t"_s);
    EXPECT_EQ(lines.at(98), u"a99@x.org"_s);
    EXPECT_TRUE(lines.at(99).isEmpty());
}

} // namespace
