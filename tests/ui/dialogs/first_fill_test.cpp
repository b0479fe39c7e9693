// A record added from a dialog while the main window's pages still wait for their first fill: the fill
// that follows shows it, whatever rows were read ahead before the add.

#include "dialogs_fixture.h"
#include "held_rows_read.h"

#include "storage/contents/page_rows.h"
#include "ui/dialogs/main_window_updates.h"

#include <QLabel>

#include <ostream>
#include <string>

using namespace Qt::StringLiterals;
using Databases::ContentsPage;
using Databases::ContentsPages;
using zelt::test::column;
using zelt::test::HeldProfilesRead;
using zelt::ui::ListBox;

namespace {

// The fixture's row writers, for the table below.
struct Rows : zelt::test::ContentsDatabases
{
    using ContentsDatabases::addLanguage;
    using ContentsDatabases::addList;
    using ContentsDatabases::addProfile;
    using ContentsDatabases::addScheduled;
    using ContentsDatabases::addTemplate;
};

struct AddCase
{
    const char *page;
    void (*add)(); // writes the record, then tells the window as its dialog does
    const char *list;
    int column;
    const char16_t *added;
};

// Test names and failure messages show the row by its page.
void PrintTo(const AddCase &row, std::ostream *out)
{
    *out << row.page;
}

const AddCase kAdds[] = {
    {"profiles",
     [] {
         Rows::addProfile({.email = u"new@x.org"_s});
         zelt::ui::dialogs::profileAdded(
             {u"new@x.org"_s, {}, {}, {}, u"OK"_s, u"100"_s, u"2010-01-01 10:00:00"_s});
     },
     "Tab3LBRecords", 1, u"new@x.org"},
    {"lists",
     [] {
         Rows::addList(u"Extra"_s);
         zelt::ui::dialogs::listAdded(u"Extra"_s, QString());
     },
     "Tab4LBRecords", 1, u"Extra"},
    {"languages",
     [] {
         Rows::addLanguage(u"Deutsch"_s);
         zelt::ui::dialogs::languageAdded(u"Deutsch"_s);
     },
     "Tab6LBRecords", 0, u"Deutsch"},
    {"templates",
     [] {
         Rows::addTemplate(u"Promo"_s, u"Offers"_s);
         zelt::ui::dialogs::templateAdded(u"Promo"_s, u"Offers"_s, false);
     },
     "Tab7LBRecords", 1, u"Promo"},
    {"scheduler",
     [] {
         Rows::addScheduled(u"s2"_s, u"3.4"_s, u"None"_s, u"Spring"_s);
         zelt::ui::dialogs::scheduledMailingAdded(
             {u"s2"_s, u"3.4"_s, u"News"_s, u"English"_s, u"Spring"_s, false});
     },
     "Tab8LBRecords", 2, u"Spring"},
};

class FirstFill : public zelt::test::DialogsTest, public ::testing::WithParamInterface<AddCase>
{
protected:
    void TearDown() override
    {
        // The window waits for its reads when it goes.
        held.release();
        DialogsTest::TearDown();
    }

    HeldProfilesRead held;
};

TEST_P(FirstFill, aRecordAddedWhileItsPageWaitsIsShownOnceThePageIsFilled)
{
    const AddCase &c = GetParam();
    addProfile({.email = u"old@x.org"_s});
    addList(u"News"_s);
    addLanguage(u"English"_s);
    addTemplate(u"Basic"_s, u"Hello"_s);
    addScheduled(u"s1"_s, u"1.1"_s);
    main = std::make_unique<WMain>();
    main->show();
    // Every page's rows are read; the profiles page's are held back, so no record page is filled yet.
    const ContentsPages recordPages = ContentsPage::UserProfiles | ContentsPage::Lists |
                                      ContentsPage::Archive | ContentsPage::Languages |
                                      ContentsPage::Templates | ContentsPage::Scheduler;
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.read(recordPages); }, 30000));
    ASSERT_TRUE(main->waitingPages().testFlag(ContentsPage::UserProfiles));

    c.add();
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->waitingPages(); }, 30000));
    const QStringList shown = column(mainControl<ListBox>(c.list), c.column);
    EXPECT_EQ(shown.size(), 2) << shown.join(u", "_s).toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf16(c.added))) << shown.join(u", "_s).toStdString();
    if (auto *count = mainControl<QLabel>((QByteArray(c.list).left(4) + "STDBContents").constData())) {
        EXPECT_EQ(count->text(), u"2 records in database."_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, FirstFill, ::testing::ValuesIn(kAdds),
                         [](const auto &info) { return std::string(info.param.page); });

} // namespace
