/*
 * Shows one non-modal window with a read-only subject line above an HTML view, plus Print and
 * Close buttons. The view runs on a private web profile whose request guard and page only allow
 * files under the Desktop folder. The Desktop folder is also the base for relative references, and
 * scripts, plugins and other risky settings are turned off. ShowMe reaches the single window
 * through instance(), creating it if needed, and load() sets the subject and the HTML. Printing
 * keeps a QPrinter alive until the view reports that printing has finished.
 */
#include "ui/preview/wpreview_html.h"

#include "app/app.h"
#include "app/print_dialogs.h"
#include "platform/web_engine_sandbox.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"
#include "ui/preview/preview_guard.h"

#include <QPointer>
#include <QPrinter>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;

namespace {

// Guarded pointer to the one open window. It turns null by itself when the window is deleted on
// close, so the next instance() call builds a fresh window.
QPointer<WPreviewHTML> s_instance;

// Rows for buildDocumentWindow in window coordinates at the design size 950 x 634. The HTML view
// is not listed here; the constructor places it by hand at the tab index between the subject (0)
// and Print (2).
const ControlRow kLayout[] = {
    {.name = "GB1", .kind = Kind::Rectangle, .in = "window", .left = 10, .top = 10, .width = 930, .height = 614,
     .locks = "LTRB", .tabStop = false, .fillColor = qRgb(232, 232, 232)},
    {.name = "TFSubject", .kind = Kind::TextField, .in = "window", .left = 20, .top = 22, .width = 910,
     .height = 22, .locks = "LTR", .tab = 0, .readOnly = true},
    {.name = "BBPrint", .kind = Kind::BevelButton, .in = "window", .left = 638, .top = 586, .width = 140,
     .height = 22, .locks = "RB", .tab = 2, .text = &Say1::Print, .events = "Action"},
    {.name = "BBClose", .kind = Kind::BevelButton, .in = "window", .left = 790, .top = 586, .width = 140,
     .height = 22, .locks = "RB", .tab = 3, .text = &Say1::Close, .events = "Action"},
};

// The same folder serves as the guard's allowed root and, in load(), as the page's base URL, so
// relative references resolve into exactly the folder the guard admits.
QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace

QString WPreviewHTML::SayTitle(const QString &language)
{
    return zelt::texts::lookup("WPreviewHTML", "WPreviewHTML.SayTitle", "HTML Preview", language);
}

WPreviewHTML::WPreviewHTML()
{
    setObjectName(QStringLiteral("WPreviewHTML"));
    setAttribute(Qt::WA_DeleteOnClose);
    zelt::ui::DocumentContent *content = nullptr;
    // Fills m_controls by control name and hands back the content widget that the web view is
    // added to.
    m_controls = zelt::ui::buildDocumentWindow(this, {SayTitle(), QSize(950, 634), QSize(), true}, kLayout, &content);

    // The first profile starts the web engine, which under root runs only without its sandbox.
    zelt::platform::turnOffWebEngineSandboxUnderRoot();
    // A profile of its own, kept in memory only, whose every request passes the guard.
    auto *profile = new QWebEngineProfile(this);
    // The guard is parented to the profile, so it lives exactly as long as the profile whose
    // requests it filters.
    m_guard = new zelt::ui::PreviewRequestGuard(desktopFolder(), profile);
    profile->setUrlRequestInterceptor(m_guard);
    m_page = new zelt::ui::PreviewPage(profile, this);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // File URLs must stay reachable so that relative pictures and style sheets on the Desktop
    // load; the guard, not this setting, keeps them inside the folder.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);

    m_view = new QWebEngineView(content);
    m_view->setPage(m_page);
    // Only the left and top edges are locked, so the view keeps its design size of 910 x 518 when
    // the window is resized.
    zelt::ui::placeControl(m_view, "HTMLContents", QRect(20, 56, 910, 518), "LT");
    m_view->setProperty(zelt::ui::kTabIndexProperty, 1);
    zelt::ui::applyTabOrder(content);
    // Registered by name so that lookups through m_controls, like those for the layout's own
    // controls, also find the view.
    m_controls->byName.insert(QStringLiteral("HTMLContents"), m_view);
}

WPreviewHTML::~WPreviewHTML()
{
    // The page goes before its profile.
    delete m_view;
    delete m_page;
}

WPreviewHTML &WPreviewHTML::instance()
{
    // Builds and shows the window only when none exists; an existing window is returned without
    // being raised or moved.
    if (!s_instance) {
        s_instance = new WPreviewHTML;
        s_instance->show();
    }
    return *s_instance;
}

WPreviewHTML *WPreviewHTML::current()
{
    return s_instance;
}

bool WPreviewHTML::ShowMe(const QString &subject, const QString &html)
{
    instance().load(subject, html);
    return true;
}

QLineEdit *WPreviewHTML::TFSubject() const
{
    return qobject_cast<QLineEdit *>(m_controls->byName.value(QStringLiteral("TFSubject")));
}

QStringList WPreviewHTML::requestDecisions() const
{
    return m_guard->decisions();
}

void WPreviewHTML::load(const QString &subject, const QString &html)
{
    TFSubject()->setText(subject);
    const QString folder = desktopFolder();
    m_page->expectLoad();
    // expectLoad() must come first: setHtml starts a main-frame navigation, which PreviewPage
    // accepts only once per call. The trailing slash makes the base a folder, so "img/a.png"
    // resolves to Desktop/img/a.png rather than next to the Desktop.
    m_page->setHtml(zelt::ui::previewDocument(html), QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

void WPreviewHTML::BBPrint_Action()
{
    // While m_printer is set, an earlier print job is still running, and a second click is
    // ignored.
    if (m_printer)
        return; // the viewer is still printing
    auto printer = std::make_unique<QPrinter>();
    if (!zelt::app::choosePrinter(*printer))
        return;
    // The printer lives until the viewer has finished with it.
    m_printer = std::move(printer);
    // The single-shot connection fires once for this job, so repeated prints never stack resets
    // onto later jobs.
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool) { m_printer.reset(); },
            Qt::SingleShotConnection);
    m_view->print(m_printer.get());
}

void WPreviewHTML::BBClose_Action()
{
    close();
}

namespace zelt::ui {

void RegisterPreviewWindow()
{
    // Uses the same "WPreviewHTML" name and text order (subject, HTML) as the on-demand
    // registration, but calls the window directly in this binary.
    App::SetWindowTextsOpener(QStringLiteral("WPreviewHTML"), [](const QStringList &texts) {
        WPreviewHTML::ShowMe(texts.value(0), texts.value(1));
    });
}

} // namespace zelt::ui
