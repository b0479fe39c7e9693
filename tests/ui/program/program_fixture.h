#pragma once

// The program as the executable assembles it, on a fresh base folder: its window registrations, its
// databases opened as at start-up and the main window it opens.

#include "app_test_support.h"

#include "app/app.h"
#include "ui/main/wmain.h"
#include "ui/program/program_windows.h"

#include <QApplication>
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
