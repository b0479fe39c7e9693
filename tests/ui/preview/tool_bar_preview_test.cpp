// The mailing page's "Preview" button opening the real preview window: the subject and the HTML body
// as they stand on the page reach the web view, which renders them.

#include "ui/common/controls.h"
#include "ui/main/wmain.h"
#include "ui/preview/wpreview_html.h"
#include "waiting.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ToolBarPreview, thePreviewButtonShowsThePagesSubjectAndRenderedBody)
{
    WMain window;
    window.show();
    window.control<zelt::ui::TabPanel>(u"Tab2TPMailBodies"_s)->setValue(1);
    window.control<QLineEdit>(u"Tab2TFSubject"_s)->setText(u"Hello [[LastName]]"_s);
    window.control<QPlainTextEdit>(u"Tab2TAMessageBodyHTML"_s)
        ->setPlainText(u"<html><head><title>Spring</title></head><body><p>Dear [[FirstName]]</p></body></html>"_s);

    // The spy is made on the preview's view before the click, so the loadFinished that the click
    // causes cannot be missed.
    QSignalSpy loaded(WPreviewHTML::instance().HTMLContents(), &QWebEngineView::loadFinished);
    auto *preview = window.control<QAbstractButton>(u"Tab2BBPreviewHTML"_s);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isEnabled());
    QTest::mouseClick(preview, Qt::LeftButton);
    ASSERT_TRUE(loaded.wait(zelt::test::kStateWaitMs));
    // The first emission's only argument is the load's success flag.
    EXPECT_TRUE(loaded.constFirst().constFirst().toBool());

    WPreviewHTML *shown = WPreviewHTML::current();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->TFSubject()->text(), u"Hello [[LastName]]"_s);
    EXPECT_EQ(shown->HTMLContents()->title(), u"Spring"_s);
    QString rendered;
    // toPlainText answers later through its callback, so the test waits until rendered is filled;
    // the placeholders come out exactly as typed.
    shown->HTMLContents()->page()->toPlainText([&rendered](const QString &text) { rendered = text; });
    EXPECT_TRUE(QTest::qWaitFor([&rendered] { return !rendered.isEmpty(); }, zelt::test::kStateWaitMs));
    EXPECT_EQ(rendered.trimmed(), u"Dear [[FirstName]]"_s);

    shown->close();
    // Posted deletions are run at once so the preview window is destroyed before the next test
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
