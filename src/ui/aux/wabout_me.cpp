/*
 * Builds the About window from a fixed control table, fills in the product's full name, its
 * release and the first-launch date read from the configuration, and paints the logo. Its buttons
 * open the maker's pages in the system browser, open the update window, or close this one. One
 * instance at a time is kept through a guarded pointer; the window deletes itself on close, and
 * the next request creates a fresh one.
 */
#include "ui/aux/wabout_me.h"

#include "app/app.h"
#include "app/my_identity.h"
#include "platform/app_state.h"
#include "storage/date_time.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;

// The library's resources (the logo) are linked statically and registered by hand.
static void initAuxResources()
{
    Q_INIT_RESOURCE(aux);
}

namespace {

// The guarded pointer becomes null once the window is deleted on close, so instance() then builds
// a new one.
QPointer<WAboutMe> s_instance;

// The position and size of each control on the 800 x 380 window. The website button and the two
// labels with no text here are filled in by the constructor.
const ControlRow kLayout[] = {
    {.name = "CLogo", .kind = Kind::Canvas, .in = "window", .left = 20, .top = 14, .width = 240, .height = 120,
     .events = "Paint", .tabStop = false},
    {.name = "Line3", .kind = Kind::Rectangle, .in = "window", .left = 279, .top = 14, .width = 3, .height = 352,
     .tabStop = false, .fillColor = qRgb(255, 255, 255)},
    {.name = "BBVisitWebsite", .kind = Kind::BevelButton, .in = "window", .left = 20, .top = 161, .width = 240,
     .height = 22, .tab = 0, .events = "Action"},
    {.name = "BBVisitAssistance", .kind = Kind::BevelButton, .in = "window", .left = 20, .top = 195, .width = 240,
     .height = 22, .tab = 1, .text = &WAboutMe::SayButtonAssistance, .events = "Action"},
    {.name = "BBUpdatesCheck", .kind = Kind::BevelButton, .in = "window", .left = 20, .top = 338, .width = 240,
     .height = 22, .tab = 2, .text = &WAboutMe::SayButtonCheckUpdates, .events = "Action"},
    {.name = "LHeadline1", .kind = Kind::Label, .in = "window", .left = 292, .top = 14, .width = 488,
     .height = 20, .text = &WAboutMe::SaySoftwareDetails},
    {.name = "Line1", .kind = Kind::Line, .in = "window", .line = {292, 35, 780, 35}},
    {.name = "LSoftware", .kind = Kind::Label, .in = "window", .left = 292, .top = 47, .width = 488, .height = 21,
     .bold = true, .textAlign = 1},
    {.name = "LText1", .kind = Kind::Label, .in = "window", .left = 292, .top = 80, .width = 488, .height = 64,
     .multiline = true},
    {.name = "BBClose", .kind = Kind::BevelButton, .in = "window", .left = 640, .top = 338, .width = 140,
     .height = 22, .tab = 3, .text = &Say1::Close, .events = "Action"},
};

// The logo, read once and kept for the run.
const QPixmap &appLogoSmall()
{
    // The static's initializer runs once, on first paint. It registers the resources first,
    // because the pixmap path points into them.
    static const QPixmap logo = [] {
        initAuxResources();
        return QPixmap(QStringLiteral(":/aux/AppLogoSmall.png"));
    }();
    return logo;
}

// Every text of this window is looked up under the "WAboutMe" context; the English text is passed
// along with the key and language.
QString say(const char *key, const char *english, const QString &language)
{
    return zelt::texts::lookup("WAboutMe", key, english, language);
}

} // namespace

QString WAboutMe::SayButtonWebsite(const QString &language)
{
    return say("WAboutMe.SayButtonWebsite", "-> More", language);
}
QString WAboutMe::SayButtonAssistance(const QString &language)
{
    return say("WAboutMe.SayButtonAssistance", "-> Help and Support Center", language);
}
QString WAboutMe::SayButtonCheckUpdates(const QString &language)
{
    return say("WAboutMe.SayButtonCheckUpdates", "Check for Updates...", language);
}
QString WAboutMe::SaySoftwareDetails(const QString &language)
{
    return say("WAboutMe.SaySoftwareDetails", "Detailed Information About This Software", language);
}
QString WAboutMe::SaySoftwareVersion(const QString &language)
{
    return say("WAboutMe.SaySoftwareVersion", "Installed version:", language);
}
QString WAboutMe::SayInitialExecution(const QString &language)
{
    return say("WAboutMe.SayInitialExecution", "Application's first launch was on", language);
}

QString WAboutMe::DateStringConverter(const QString &sqlDateTime)
{
    const std::optional<QDateTime> moment = zelt::storage::parseSqlDateTime(sqlDateTime);
    // A text that parseSqlDateTime cannot read gives an empty string, so the sentence then ends in
    // "on ." rather than failing.
    return moment ? QLocale::system().toString(moment->date(), QLocale::LongFormat) : QString();
}

WAboutMe::WAboutMe()
{
    setObjectName(QStringLiteral("WAboutMe"));
    // Closing deletes the window; this is why s_instance must be a QPointer and not a plain
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    m_controls =
        zelt::ui::buildDocumentWindow(this, {Say1::MenuAssistanceAbout(), QSize(800, 380), QSize(), false}, kLayout);
    // The product name is added after the translated "-> More" text, so it stays the same in every
    // language.
    static_cast<QPushButton *>(m_controls->byName.value(QStringLiteral("BBVisitWebsite")))
        ->setText(SayButtonWebsite() + QStringLiteral(" BusinessSoftware"));
    static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("LSoftware")))->setText(MyIdentity::FullName());
    // Two lines: the release from MyIdentity, then the first-launch date read from the
    // "AppInitialExecutionDate" entry of the configuration.
    static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("LText1")))
        ->setText(SaySoftwareVersion() + QLatin1Char(' ') + QString::fromLatin1(MyIdentity::kCurrentSoftwareRelease) +
                  QLatin1Char('\n') + SayInitialExecution() + QLatin1Char(' ') +
                  DateStringConverter(App::ConfigDetails().text(QStringLiteral("AppInitialExecutionDate"))) +
                  QLatin1Char('.'));
    zelt::ui::placeAsDialog(this);
}

WAboutMe::~WAboutMe() = default;

// A new window is shown here, so callers of instance() need not show it themselves.
WAboutMe &WAboutMe::instance()
{
    if (!s_instance) {
        s_instance = new WAboutMe;
        s_instance->show();
    }
    return *s_instance;
}

// Unlike instance(), this never creates a window; it returns null when none is open.
WAboutMe *WAboutMe::current()
{
    return s_instance;
}

// For an open window, show() does nothing new, while raise() and activateWindow() bring it to the
// front.
void WAboutMe::showWindow()
{
    WAboutMe &window = instance();
    window.show();
    window.raise();
    window.activateWindow();
}

void WAboutMe::CLogo_Paint(QPainter *g)
{
    const QPixmap &logo = appLogoSmall();
    // When the resource cannot be read, the canvas stays blank.
    if (logo.isNull())
        return;
    // The logo is centred in the 240 x 120 canvas: a 200 x 100 pixmap is drawn at (20, 10).
    g->drawPixmap((240 - logo.width()) / 2, (120 - logo.height()) / 2, logo);
}

void WAboutMe::BBVisitWebsite_Action()
{
    QDesktopServices::openUrl(QUrl(App::MakerWebServer() + QStringLiteral("/BusinessSoftware/")));
}

void WAboutMe::BBVisitAssistance_Action()
{
    QDesktopServices::openUrl(QUrl(App::MakerWebServer() + QStringLiteral("/Assistance/SoftwareCenter/")));
}

void WAboutMe::BBUpdatesCheck_Action()
{
    App::ShowWindow(QStringLiteral("WUpdatesCheck"));
}

// Because of WA_DeleteOnClose this also deletes the window and clears s_instance.
void WAboutMe::BBClose_Action()
{
    close();
}
