#pragma once

// The program as the executable assembles it, on a fresh base folder: its window registrations, its
// databases opened as at start-up and the main window it opens.

#include "app_test_support.h"

#include "app/app.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "ui/main/wmain.h"
#include "ui/program/program_windows.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace zelt::test {

using namespace Qt::StringLiterals;

class Program : public AppTest
{
protected:
    void SetUp() override
    {
        zelt::ui::RegisterProgramWindows();
        ASSERT_TRUE(App::Event_Open());
        ASSERT_TRUE(App::DatabasesReady());
    }
    void TearDown() override
    {
        App::DataExchange().set(u"ForcedQuit"_s, true);
        closeOtherWindows();
    }
    WMain *openMainWindow()
    {
        auto *window = qobject_cast<WMain *>(App::OpenMainWindow());
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Opens the main window and waits until every page is filled; null (with a test failure) when it
    // did not open or fill.
    WMain *openFilledMainWindow()
    {
        WMain *window = openMainWindow();
        if (!window || !QTest::qWaitFor([window] { return !window->waitingPages(); }, 30000)) {
            ADD_FAILURE() << "the main window did not open with its pages filled";
            return nullptr;
        }
        return window;
    }
    // A subscriber of the fresh installation's list "Newsletter" in English (committed).
    static void addSubscriber(const QString &address, const QString &firstName)
    {
        zelt::sql::Connection &profiles = App::DBUserProfiles();
        profiles.insertRecord(u"UserProfiles"_s,
                              {{u"EMailAddress"_s, address},
                               {u"FirstName"_s, firstName},
                               {u"SubscribedLists"_s, u"Newsletter,OK,2026-03-01 10:00:00|"_s},
                               {u"Language"_s, u"English"_s},
                               {u"ProfileStatus"_s, u"OK"_s},
                               {u"Deliverability"_s, 100},
                               {u"AdditionDate"_s, u"2026-03-01 10:00:00"_s},
                               {u"UpdateDate"_s, u"2026-03-01 10:00:00"_s}});
        ASSERT_FALSE(profiles.hasError()) << profiles.errorMessage().toStdString();
        ASSERT_TRUE(profiles.commit()) << profiles.errorMessage().toStdString();
    }
    // Closes every window but the main window, without the questions their closing may ask.
    void closeOtherWindows()
    {
        const bool forced = App::DataExchange().boolean(u"ForcedQuit"_s, false);
        App::DataExchange().set(u"ForcedQuit"_s, true);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != App::MainWindow() && window->isVisible())
                window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        App::DataExchange().set(u"ForcedQuit"_s, forced);
    }

public:
    // The shown top-level window of that object name, or null.
    static QWidget *shownWindow(const QString &name)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name && window->isVisible())
                return window;
        }
        return nullptr;
    }
};

} // namespace zelt::test
