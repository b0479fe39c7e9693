#include "http_test_server.h"
#include "ui/preview/preview_guard.h"
#include "ui/preview/wpreview_html.h"
#include "waiting.h"

#include "app/app.h"
#include "platform/log.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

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
    return loaded.wait(zelt::test::kStateWaitMs);
}

TEST(PreviewGuard, letsOnlyFilesInsideTheFolderThrough)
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
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl(u"data:image/png;base64,AAAA"_s), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl(u"data:text/html,<p>x</p>"_s), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl::fromLocalFile(QDir(folder).filePath(u"../out.png"_s)), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl::fromLocalFile(QDir(folder).filePath(u"sneaky.png"_s)), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl::fromLocalFile(u"/etc/passwd"_s), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl(u"http://localhost/x.png"_s), folder));
    EXPECT_FALSE(zelt::ui::previewMayLoad(QUrl(u"https://localhost/x.png"_s), folder));
}

// The content policy goes first, behind a document type only.
TEST(PreviewGuard, putsTheContentPolicyInFrontOfTheDocument)
{
    const QString policy = zelt::ui::previewDocument(QString());
    ASSERT_TRUE(policy.startsWith(u"<meta http-equiv=\"Content-Security-Policy\""_s)) << policy.toStdString();
    const struct
    {
        QString html, shown;
    } cases[] = {
        {u"<p>x</p>"_s, policy + u"<p>x</p>"_s},
        {u"<!DOCTYPE html><html><body>x"_s, u"<!DOCTYPE html>"_s + policy + u"<html><body>x"_s},
        {u"\n <!doctype html>\n<p>"_s, u"\n <!doctype html>"_s + policy + u"\n<p>"_s},
        {u"<html><!DOCTYPE html>"_s, policy + u"<html><!DOCTYPE html>"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zelt::ui::previewDocument(c.html), c.shown) << c.html.toStdString();
}

// A body with a script, a remote image, inline-data content and a picture on the Desktop: the script does
// not run, nothing remote is asked for, no inline data shows, the Desktop picture loads.
TEST(WPreviewHTML, runsNoScriptAndMakesNoRemoteRequest)
{
    HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    server.setReply("/remote.png", {200, "x"});
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QDir(desktop()).filePath(u"pic.png"_s)));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    const QString redData = u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());

    const QString remote = server.baseUrl();
    const QString html = u"<html><head><title>Static</title>"
                         u"<link rel=\"stylesheet\" href=\""_s + remote + u"/style.css\"></head><body>"
                         u"<script>document.title='ran'; new Image().src='"_s + remote + u"/script.png';</script>"
                         u"<img src=\"pic.png\"><img src=\""_s + remote + u"/remote.png\">"
                         u"<iframe src=\""_s + remote + u"/frame.html\"></iframe>"
                         u"<img src=\"../outside.png\">"
                         u"<img style=\"position:absolute;left:0;top:0;width:60px;height:60px\" src=\""_s +
                         redData + u"\">"
                         u"<img style=\"position:absolute;left:100px;top:0;width:60px;height:60px\" "
                         u"src=\"pic.png\">"
                         u"<iframe src=\"data:text/html,<title>inner</title>\"></iframe></body></html>"_s;
    ASSERT_TRUE(showAndWait(u"Subject one"_s, html));
    WPreviewHTML *window = WPreviewHTML::current();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->TFSubject()->text(), u"Subject one"_s);
    // The page asks for its pictures: the Desktop picture is let through, the one beside the folder not.
    const QString allowed =
        u"allowed "_s + QUrl::fromLocalFile(QDir(desktop()).filePath(u"pic.png"_s)).toString();
    const QString blocked =
        u"blocked "_s + QUrl::fromLocalFile(QDir::cleanPath(desktop() + u"/../outside.png"_s)).toString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList decisions = window->requestDecisions();
            return decisions.contains(allowed) && decisions.contains(blocked);
        },
        zelt::test::kStateWaitMs))
        << window->requestDecisions().join(u'\n').toStdString();
    // The Desktop picture shows red; the inline red picture shows nothing.
    QImage shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shown = window->HTMLContents()->grab().toImage();
            return shown.pixelColor(130, 30) == QColor(Qt::red);
        },
        zelt::test::kStateWaitMs));
    EXPECT_NE(shown.pixelColor(30, 30), QColor(Qt::red));
    // By the time the page has been drawn with its pictures, the script has not run and nothing remote has
    // been asked for.
    EXPECT_EQ(window->HTMLContents()->title(), u"Static"_s);
    EXPECT_EQ(server.totalRequests(), 0);
    const QStringList decisions = window->requestDecisions();
    for (const QString &decision : decisions) {
        EXPECT_FALSE(decision.startsWith(u"allowed http"_s)) << decision.toStdString();
        // Only the page's own document comes as inline data; the inline frame never loads.
        EXPECT_FALSE(decision.startsWith(u"allowed data:text/html,"_s)) << decision.toStdString();
    }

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

// Under root the web engine would refuse to start and end the whole program; the program turns the
// engine's sandbox off itself and says so in the log, once however many previews open.
TEST(WPreviewHTML, opensUnderRootAndLogsTheSandboxOnce)
{
    for (const QString &subject : {u"First"_s, u"Second"_s}) {
        ASSERT_TRUE(showAndWait(subject, u"<html><head><title>T</title></head><body>x</body></html>"_s));
        EXPECT_EQ(WPreviewHTML::current()->HTMLContents()->title(), u"T"_s);
        WPreviewHTML::current()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QFile log(MyLog::logFilePath(0));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(text.count("runs without its sandbox"), ::geteuid() == 0 ? 1 : 0) << text.toStdString();
}

} // namespace

// The executable registers the preview at start-up; so does this test process.
static const bool kRegistered = [] {
    zelt::ui::RegisterPreviewWindow();
    return true;
}();
