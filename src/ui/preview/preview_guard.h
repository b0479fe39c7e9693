#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include <mutex>

// What keeps the preview's content to itself: only files inside one folder (the base of relative
// references) may load; remote URLs, inline data and every other local file are refused; links are not
// followed and no window opens.
namespace zelt::ui {

// Whether url may load in a preview whose base folder is folder: a file inside it (after resolving
// "..", links included).
bool previewMayLoad(const QUrl &url, const QString &folder);

// The html as the preview loads it: behind a leading document type, a content policy that lets only
// file: sources and inline styles load. Inline data in pictures, style sheets and fonts never passes a
// request interceptor; the policy keeps it out, while files still pass the interceptor's test.
QString previewDocument(const QString &html);

// Blocks every request previewMayLoad() refuses, except the main frame's own document (the content the
// window sets arrives as an inline-data URL; the page takes no other main-frame load), and keeps a
// record of each decision.
class PreviewRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    PreviewRequestGuard(const QString &folder, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // "allowed <url>" or "blocked <url>", in the order the requests came.
    QStringList decisions() const;

private:
    QString m_folder;
    mutable std::mutex m_mutex;
    QStringList m_decisions;
};

// A page that shows what it is given and nothing else: no followed link, no new window.
class PreviewPage : public QWebEnginePage
{
    Q_OBJECT

public:
    using QWebEnginePage::QWebEnginePage;

    // Lets the next main-frame load through: the content the window sets itself.
    void expectLoad() { m_expectLoad = true; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

private:
    bool m_expectLoad = false;
};

} // namespace zelt::ui
