#include "ui/preview/preview_guard.h"

#include <QDir>
#include <QFileInfo>

namespace zelt::ui {

bool previewMayLoad(const QUrl &url, const QString &folder)
{
    if (url.scheme().toLower() != QLatin1String("file") || folder.isEmpty())
        return false;
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return false;
    const QFileInfo target(url.toLocalFile());
    // A file that does not exist loads nothing; one that does is judged by where it really lies.
    const QString path = target.exists() ? target.canonicalFilePath() : QDir::cleanPath(target.absoluteFilePath());
    return path.startsWith(base + QLatin1Char('/'));
}

QString previewDocument(const QString &html)
{
    static const QString policy = QStringLiteral(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src file:; "
        "style-src file: 'unsafe-inline'\">");
    // A document type stays first, or the page would be laid out in the compatibility mode.
    qsizetype at = 0;
    while (at < html.size() && html.at(at).isSpace())
        ++at;
    if (QStringView(html).mid(at).startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive)) {
        const qsizetype end = html.indexOf(QLatin1Char('>'), at);
        if (end >= 0)
            return html.left(end + 1) + policy + html.mid(end + 1);
    }
    return policy + html;
}

PreviewRequestGuard::PreviewRequestGuard(const QString &folder, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_folder(folder)
{}

void PreviewRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const bool ownDocument = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
                             info.requestUrl().scheme().toLower() == QLatin1String("data");
    const bool allowed = ownDocument || previewMayLoad(info.requestUrl(), m_folder);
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
