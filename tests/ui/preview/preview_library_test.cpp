// The preview as the executable opens it: from the preview library, loaded with the first preview. This
// process links no web engine, like the executable.

#include "ui/preview/preview_loader.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "platform/log.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool webEngineLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

QWidget *previewWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"WPreviewHTML"_s && window->isVisible())
            return window;
    }
    return nullptr;
}

TEST(PreviewLibrary, loadsTheWebEngineOnlyWhenTheFirstPreviewOpens)
{
    zelt::ui::RegisterPreviewWindowOnDemand(QStringLiteral(ZELT_PREVIEW_LIBRARY));
    EXPECT_FALSE(webEngineLoaded());
    EXPECT_EQ(previewWindow(), nullptr);

    ASSERT_TRUE(App::ShowWindowWithTexts(u"WPreviewHTML"_s, {u"First"_s, u"<p>one</p>"_s}));
    EXPECT_TRUE(webEngineLoaded());
    QWidget *window = previewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QLineEdit *>(u"TFSubject"_s)->text(), u"First"_s);
    // The window shows the program's own menus, whose entries run the program's commands; the library
    // builds no second set, whose shortcuts would clash with the program's in every window.
    const auto *bar = window->findChild<QMenuBar *>(u"MenuBarMain"_s);
    ASSERT_NE(bar, nullptr);
    QList<QAction *> programMenus;
    for (QMenu *menu : MenuBarMain::instance().menus())
        programMenus.append(menu->menuAction());
    EXPECT_EQ(bar->actions(), programMenus);
    int newMailingEntries = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        newMailingEntries += int(top->findChildren<QAction *>(u"MIRedidazaNew"_s).size());
    EXPECT_EQ(newMailingEntries, 1);

    // A further preview goes to the same window.
    ASSERT_TRUE(App::ShowWindowWithTexts(u"WPreviewHTML"_s, {u"Second"_s, u"<p>two</p>"_s}));
    EXPECT_EQ(previewWindow(), window);
    EXPECT_EQ(window->findChild<QLineEdit *>(u"TFSubject"_s)->text(), u"Second"_s);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(previewWindow(), nullptr);
}

TEST(PreviewLibrary, aMissingLibraryIsShownAsAnErrorAndOpensNothing)
{
    QStringList shown;
    MyLog::setShowHandler([&shown](const QString &message) { shown << message; });
    zelt::ui::RegisterPreviewWindowOnDemand(u"/nonexistent/zelt_preview.so"_s);
    App::ShowWindowWithTexts(u"WPreviewHTML"_s, {u"Subject"_s, u"<p>x</p>"_s});
    MyLog::setShowHandler({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(u"WPreviewHTML.Load"_s)) << shown.first().toStdString();
    EXPECT_EQ(previewWindow(), nullptr);
}

} // namespace
