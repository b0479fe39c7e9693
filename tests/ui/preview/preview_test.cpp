#include "http_test_server.h"
#include "ui/preview/preview_guard.h"
#include "ui/preview/wpreview_html.h"

#include "app/app.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using zelt::test::HttpTestServer;

namespace {

QString desktop()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool showAndWait(const QString &subject, const QString &html)
{
    const bool first = WPreviewHTML::current() == nullptr;
    if (first)
        WPreviewHTML::instance();
    QSignalSpy loaded(WPreviewHTML::current()->HTMLContents(), &QWebEngineView::loadFinished);
    EXPECT_TRUE(App::ShowWindowWithTexts(u"WPreviewHTML"_s, {subject, html}));
    return loaded.wait(20000);
}

TEST(PreviewGuard, letsOnlyFilesInsideTheFolderAndInlineDataThrough)
{
    const QString folder = desktop();
    QFile inside(QDir(folder).filePath(u"in.png"_s));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    QFile outside(QDir(folder).filePath(u"../out.png"_s));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absoluteFilePath(), QDir(folder).filePath(u"sneaky.png"_s)));

    EXPECT_TRUE(zelt::ui::previewMayLoad(QUrl::fromLocalFile(QDir(folder).filePath(u"in.png"_s)), folder));
    EXPECT_TRUE(zelt::ui::previewMayLoad(QUrl(u"data:image/png;base64,AAAA"_s), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl::fromLocalFile(QDir(folder).filePath(u"../out.png"_s)), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl::fromLocalFile(QDir(folder).filePath(u"sneaky.png"_s)), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl::fromLocalFile(u"/etc/passwd"_s), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl(u"http://localhost/x.png"_s), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl(u"https://localhost/x.png"_s), folder));
}

// A body with a script, a remote image and a picture on the Desktop: the script does not run, nothing
// remote is asked for, the Desktop picture loads.
TEST(WPreviewHTML, runsNoScriptAndMakesNoRemoteRequest)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    server.setReply("/remote.png", {200, "x"});
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QDir(desktop()).filePath(u"pic.png"_s)));

    const QString remote = server.baseUrl();
    const QString html = u"<html><head><title>Static</title>"
                         u"<link rel=\"stylesheet\" href=\""_s + remote + u"/style.css\"></head><body>"
                         u"<script>document.title='ran'; new Image().src='"_s + remote + u"/script.png';</script>"
                         u"<img src=\"pic.png\"><img src=\""_s + remote + u"/remote.png\">"
                         u"<iframe src=\""_s + remote + u"/frame.html\"></iframe>"
                         u"<img src=\"../outside.png\"></body></html>"_s;
    ASSERT_TRUE(showAndWait(u"Subject one"_s, html));
    WPreviewHTML *window = WPreviewHTML::current();
    ASSERT_TRUE(window);
    QTest::qWait(300);
    EXPECT_EQ(window->HTMLContents()->title(), u"Static"_s);
    EXPECT_EQ(server.totalRequests(), 0);
    EXPECT_EQ(window->TFSubject()->text(), u"Subject one"_s);
    const QStringList decisions = window->requestDecisions();
    EXPECT_TRUE(decisions.contains(u"allowed "_s + QUrl::fromLocalFile(QDir(desktop()).filePath(u"pic.png"_s)).toString()))
        << decisions.join(u'\n').toStdString();
    for (const QString &decision : decisions)
        EXPECT_FALSE(decision.startsWith(u"allowed http"_s)) << decision.toStdString();
    EXPECT_TRUE(decisions.contains(u"blocked "_s + QUrl::fromLocalFile(QDir::cleanPath(desktop() + u"/../outside.png"_s)).toString()))
        << decisions.join(u'\n').toStdString();

    // A second preview replaces subject and page in the same window.
    ASSERT_TRUE(showAndWait(u"Subject two"_s, u"<html><head><title>Two</title></head><body>2</body></html>"_s));
    EXPECT_EQ(WPreviewHTML::current(), window);
    EXPECT_EQ(window->TFSubject()->text(), u"Subject two"_s);
    EXPECT_EQ(window->HTMLContents()->title(), u"Two"_s);
    EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(950, 634));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WPreviewHTML::current(), nullptr);
}

} // namespace

// The executable registers the preview at start-up; so does this test process.
static const bool kRegistered = [] {
    zelt::ui::RegisterPreviewWindow();
    return true;
}();
