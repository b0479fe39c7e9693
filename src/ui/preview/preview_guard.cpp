#include "ui/preview/preview_guard.h"

#include <QDir>
#include <QFileInfo>

namespace zelt::ui {

bool previewMayLoad(const QUrl &url, const QString &folder)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return true;
    if (scheme != QLatin1String("file") || folder.isEmpty())
        return false;
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return false;
    const QFileInfo target(url.toLocalFile());
    // A file that does not exist loads nothing; one that does is judged by where it really lies.
    const QString path = target.exists() ? target.canonicalFilePath() : QDir::cleanPath(target.absoluteFilePath());
    return path.startsWith(base + QLatin1Char('/'));
}

PreviewRequestGuard::PreviewRequestGuard(const QString &folder, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_folder(folder)
{}

void PreviewRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const bool allowed = previewMayLoad(info.requestUrl(), m_folder);
    info.block(!allowed);
    std::lock_guard lock(m_mutex);
    m_decisions.append((allowed ? QStringLiteral("allowed ") : QStringLiteral("blocked ")) +
                       info.requestUrl().toString(QUrl::None).left(200));
}

QStringList PreviewRequestGuard::decisions() const
{
    std::lock_guard lock(m_mutex);
    return m_decisions;
}

bool PreviewPage::acceptNavigationRequest(const QUrl &, NavigationType type, bool isMainFrame)
{
    // Only the content the window loads itself; a click on a link, a form, a redirect or a refresh
    // goes nowhere. Frames inside the content may load what the request guard lets through.
    if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted ||
        type == NavigationTypeRedirect || type == NavigationTypeBackForward)
        return false;
    if (!isMainFrame)
        return true;
    const bool expected = m_expectLoad;
    m_expectLoad = false;
    return expected;
}

QWebEnginePage *PreviewPage::createWindow(WebWindowType)
{
    return nullptr;
}

} // namespace zelt::ui
