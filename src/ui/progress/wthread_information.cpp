/*
 * Shows a small tool window for a background activity (sending a mailing, remote management or
 * data exchange), with a status line, a progress bar, a Cancel/Close button and a wrapping
 * information text. The setters update the controls. ShowMe records the origin, which picks the
 * shared dictionary the Cancel button writes to and decides whether the window may close by
 * itself. The window sits near the bottom right of the primary screen at a randomised gap and
 * follows that corner as it grows, until someone else moves it. A one-second timer closes an armed
 * window some time after its button reads Close.
 */
#include "ui/progress/wthread_information.h"

#include "app/menu_bar_main.h"
#include "engines/engine_registry.h"
#include "platform/ticks.h"
#include "texts/localized.h"
#include "texts/say1.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// The origins ShowMe may receive; only these three make Cancel signal the running job.
const QString kOriginSendMailing = QStringLiteral("SendMailing");
const QString kOriginRemoteManagement = QStringLiteral("RemoteManagement");
const QString kOriginDataExchange = QStringLiteral("DataExchange");

// Design size of the content area; AnchoredArea measures every stretch and shift from it.
constexpr int kWidth = 600;
constexpr int kHeight = 150;
// Ticks (1/60 s) between the "Close" caption and the self-closing of an armed window.
constexpr qint64 kAutoCloseTicks = 1800;

// Process-wide provider shared by every window; it stays empty (and communication() yields
// nullptr) until setCommunicationProvider is called.
WThreadInformation::CommunicationProvider &provider()
{
    static WThreadInformation::CommunicationProvider instance;
    return instance;
}

// Bit flags, combined in Placement::locks.
enum Edge
{
    Left = 1,
    Top = 2,
    Right = 4,
    Bottom = 8,
};

// The layout at the design size 600 x 150 and the edges each control keeps its distance to.
struct Placement
{
    const char *name;
    QRect rect;
    int locks;
};

// A control locked on both Left and Right stretches with the width, while one locked only on Right
// moves with it; the same holds for Top and Bottom with the height.
const Placement kLayout[] = {
    {"STThreadInformation", {10, 50, 580, 100}, Left | Top | Right | Bottom},
    {"BBCancelThread", {490, 24, 100, 20}, Top | Right},
    {"PBTask", {10, 24, 468, 20}, Left | Top | Right},
    {"STThreadStatus", {10, 4, 580, 20}, Left | Top},
};

// The content area: places its children by the table above whenever it is resized.
class AnchoredArea : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Example: resizing to 700 x 200 gives dx = 100 and dy = 50. STThreadInformation (all four
        // edges) becomes 680 x 150, BBCancelThread (Top|Right) moves to x = 590, and
        // STThreadStatus stays put.
        const int dx = event->size().width() - kWidth;
        const int dy = event->size().height() - kHeight;
        for (const Placement &placement : kLayout) {
            QWidget *control = findChild<QWidget *>(QString::fromLatin1(placement.name));
            // A control not found is skipped, so the table may name controls that do not exist
            // yet.
            if (!control)
                continue;
            QRect rect = placement.rect;
            if (placement.locks & Right) {
                if (placement.locks & Left)
                    rect.setWidth(rect.width() + dx);
                else
                    rect.moveLeft(rect.left() + dx);
            }
            if (placement.locks & Bottom) {
                if (placement.locks & Top)
                    rect.setHeight(rect.height() + dy);
                else
                    rect.moveTop(rect.top() + dy);
            }
            control->setGeometry(rect);
        }
    }
};

// A copy of base at an exact pixel size, so the text height does not depend on the screen's point
// scaling.
QFont pixelFont(const QFont &base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QString text(const char *key, const char *english)
{
    return zelt::texts::lookup("WThreadInformation", key, english);
}

} // namespace

// Replaces the provider for all windows, including ones already open, since each lookup goes
// through provider().
void WThreadInformation::setCommunicationProvider(CommunicationProvider communicationProvider)
{
    provider() = std::move(communicationProvider);
}

QString WThreadInformation::SayTitle()
{
    return text("WThreadInformation.SayTitle", "Activity");
}

QString WThreadInformation::SayReady()
{
    return text("WThreadInformation.SayReady", "Ready.");
}

QString WThreadInformation::SayTitleSendMailing()
{
    return text("WThreadInformation.SayTitleSendMailing", " - Send Mailing");
}

QString WThreadInformation::SayTitleSendMailingPreview()
{
    return text("WThreadInformation.SayTitleSendMailingPreview", " - Send Preview");
}

QString WThreadInformation::SayTitleDataExchange()
{
    return text("WThreadInformation.SayTitleDataExchange", " - Data Exchange");
}

QString WThreadInformation::SayTitleRemoteManagement()
{
    return text("WThreadInformation.SayTitleRemoteManagement", " - Remote Management");
}

WThreadInformation::WThreadInformation(QWidget *parent)
    : QMainWindow(parent,
                  Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("WThreadInformation"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SayTitle());
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(200, 200, 200));
    setPalette(background);
    setAutoFillBackground(true);

    // Minimum size equals the design size, so dx and dy in AnchoredArea never go negative.
    auto *area = new AnchoredArea(this);
    area->setMinimumSize(kWidth, kHeight);
    area->setMaximumSize(32000, 32000);
    setCentralWidget(area);

    // In the order the controls are made.
    STThreadInformation = new QLabel(area);
    STThreadInformation->setObjectName(QStringLiteral("STThreadInformation"));
    STThreadInformation->setWordWrap(true);
    STThreadInformation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    STThreadInformation->setFont(pixelFont(font(), 11));
    STThreadInformation->setTextInteractionFlags(Qt::NoTextInteraction);
    setTextColor(STThreadInformation, Qt::black);

    BBCancelThread = new QPushButton(Say1::Cancel(), area);
    BBCancelThread->setObjectName(QStringLiteral("BBCancelThread"));
    BBCancelThread->setFont(pixelFont(font(), 10));
    connect(BBCancelThread, &QPushButton::clicked, this, &WThreadInformation::BBCancelThread_Action);

    PBTask = new QProgressBar(area);
    PBTask->setObjectName(QStringLiteral("PBTask"));
    PBTask->setRange(0, 100);
    PBTask->setValue(0);
    PBTask->setTextVisible(false);

    STThreadStatus = new QLabel(SayReady(), area);
    STThreadStatus->setObjectName(QStringLiteral("STThreadStatus"));
    STThreadStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    STThreadStatus->setFont(pixelFont(font(), 11));
    STThreadStatus->setTextInteractionFlags(Qt::NoTextInteraction);
    setTextColor(STThreadStatus, QColor(22, 62, 255));

    // Applies the design rectangles once directly, because the area may not receive a resize event
    // before the window is first shown.
    for (const Placement &placement : kLayout)
        area->findChild<QWidget *>(QString::fromLatin1(placement.name))->setGeometry(placement.rect);

    // Runs from construction on, but TimerWindowAutoClose_Action does nothing until
    // m_counterActivate is set.
    TimerWindowAutoClose = new QTimer(this);
    TimerWindowAutoClose->setObjectName(QStringLiteral("TimerWindowAutoClose"));
    TimerWindowAutoClose->setInterval(1000);
    connect(TimerWindowAutoClose, &QTimer::timeout, this, &WThreadInformation::TimerWindowAutoClose_Action);
    TimerWindowAutoClose->start();

    MenuBarMain::instance().installOn(this);
    setMaximumSize(32000, 32000);
    adjustSize();
    // At least the design size, and larger if the menu bar or frame needs more room.
    resize(minimumSizeHint().expandedTo(QSize(kWidth, kHeight)));
    // Picks the corner gap and turns on corner following before the window is shown.
    Event_Open();
    show();
    // Shown, the window has its final size and, once the window system has framed it, its frame: the
    // place follows both (followCorner), unless the window was moved meanwhile.
    placeInCorner();
    QTimer::singleShot(0, this, [this] { followCorner(); });
}

WThreadInformation::~WThreadInformation() = default;

void WThreadInformation::Event_Open()
{
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    // bounded(21) yields 0 to 20, so each gap lies between 20 and 40 pixels from the right and
    // bottom edges.
    m_cornerGap = QPoint(40 - int(random.bounded(21)), 40 - int(random.bounded(21)));
    placeInCorner();
    m_keepsCorner = true;
}

QRect WThreadInformation::availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 x 768 area at the origin stands in for it.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void WThreadInformation::placeInCorner()
{
    const QRect area = availableArea();
    // Before the window system frames the window, frameGeometry may be no larger than the content,
    // so the larger of the two is used.
    const QSize outer = frameGeometry().size().expandedTo(size());
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // A window larger than the area keeps its top left corner in it.
    const int left = std::max(area.x(), right - outer.width() - m_cornerGap.x());
    const int top = std::max(area.y(), bottom - outer.height() - m_cornerGap.y());
    // The place asked for, of the frame and of the content; pos() may still report the earlier one. It
    // is noted before the move, whose own move event already asks where the window was put.
    const QPoint frame(left, top);
    // The content's place is the frame's place plus the current frame offset, so either corner
    // reported later can be matched.
    const QPoint content = frame + (geometry().topLeft() - pos());
    for (const QPoint &placed : {frame, content}) {
        if (!m_placedAt.contains(placed))
            m_placedAt.append(placed);
    }
    // Only the latest places matter: the window system reports back what was asked a moment ago.
    while (m_placedAt.size() > 16)
        m_placedAt.removeFirst();
    move(frame);
}

void WThreadInformation::followCorner()
{
    if (!m_keepsCorner)
        return;
    // Moved by the user: neither corner is at a place the window was put lately.
    if (!m_placedAt.contains(pos()) && !m_placedAt.contains(geometry().topLeft())) {
        m_keepsCorner = false;
        return;
    }
    placeInCorner();
}

void WThreadInformation::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    followCorner();
}

void WThreadInformation::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    followCorner();
}

void WThreadInformation::park()
{
    m_keepsCorner = false;
    const QRect area = availableArea();
    // Leaves the top 40 pixels of the frame inside the available area; Event_MouseEnter recognises
    // this exact position as parked.
    move(x(), area.y() + area.height() - 40);
}

std::shared_ptr<zelt::platform::SharedDictionary>
WThreadInformation::communication(const QString &origin) const
{
    // nullptr when no provider is set or the provider returns none for that origin.
    return provider() ? provider()(origin) : nullptr;
}

bool WThreadInformation::isAutomaticRemoteManagement() const
{
    if (m_origin != kOriginRemoteManagement)
        return false;
    const auto dictionary = communication(kOriginRemoteManagement);
    // Only a remote-management run whose dictionary holds AutoExecutionFlag counts, whatever the
    // flag's value.
    return dictionary && dictionary->contains(QStringLiteral("AutoExecutionFlag"));
}

void WThreadInformation::ShowMe(const QString &origin)
{
    m_origin = origin;
    // Arms self-closing only for automatic remote management. A later ShowMe with another origin
    // does not disarm a window already armed.
    if (isAutomaticRemoteManagement())
        m_counterActivate = true;
}

void WThreadInformation::BBCancelThread_Action()
{
    const QString caption = BBCancelThread->text();
    // The action depends on the localized caption on the button, so setButtonCaption with
    // Say1::Cancel() or Say1::Close() decides what the next click does.
    if (caption == Say1::Cancel()) {
        if (m_origin == kOriginRemoteManagement || m_origin == kOriginSendMailing ||
            m_origin == kOriginDataExchange) {
            if (const auto dictionary = communication(m_origin))
                dictionary->set(QStringLiteral("UserCancellationRequest"), true);
            BBCancelThread->setText(Say1::PleaseWait());
            // The mailing engine also drops its queued messages and disconnects; the remote-management
            // engine also cuts the mail call under way.
            if (m_origin == kOriginSendMailing)
                zelt::engines::EngineRegistry::instance().requestStop(zelt::engines::Engine::SendMailing);
            else if (m_origin == kOriginRemoteManagement)
                zelt::engines::EngineRegistry::instance().requestStop(
                    zelt::engines::Engine::RemoteManagement);
        }
        // Disabled for every origin after Cancel, including unknown origins that get no signal, so
        // a second click cannot repeat the request.
        BBCancelThread->setEnabled(false);
    } else if (caption == Say1::Close()) {
        close();
    }
}

void WThreadInformation::TimerWindowAutoClose_Action()
{
    if (!m_counterActivate)
        return;
    const qint64 now = zelt::platform::ticks();
    // m_counterStop of 0 means no deadline yet. The first tick that sees the Close caption sets
    // the deadline 1800 ticks (30 seconds) ahead, and later ticks leave it unchanged.
    if (BBCancelThread->text() == Say1::Close() && m_counterStop == 0)
        m_counterStop = now + kAutoCloseTicks;
    if (m_counterStop > 0 && m_counterStop < now) {
        TimerWindowAutoClose->stop();
        close();
    }
}

void WThreadInformation::Event_MouseEnter()
{
    const QRect area = availableArea();
    const int bottom = area.y() + area.height();
    // Parked means exactly the position park() leaves, with 40 pixels of the frame above the
    // area's bottom.
    const bool parked = y() == bottom - 40;
    if (!parked || !isAutomaticRemoteManagement())
        return;
    const int outerHeight = frameGeometry().height();
    // Lifts the whole frame back into view with a 40-pixel gap to the bottom. Stopping the timer
    // keeps an armed window from closing while the user reads it.
    move(x(), std::max(area.y(), bottom - outerHeight - 40));
    TimerWindowAutoClose->stop();
}

void WThreadInformation::enterEvent(QEnterEvent *event)
{
    QMainWindow::enterEvent(event);
    Event_MouseEnter();
}

void WThreadInformation::setStatusText(const QString &statusText)
{
    STThreadStatus->setText(statusText);
}

void WThreadInformation::setStatusColor(zelt::engines::RgbColor color)
{
    setTextColor(STThreadStatus, QColor(color.red, color.green, color.blue));
}

void WThreadInformation::setInformationText(const QString &informationText)
{
    STThreadInformation->setText(informationText);
    fitInformation();
}

void WThreadInformation::fitInformation()
{
    // The label wraps at blanks only: its widest word (an address, a link in a server's reply) sets the
    // least width.
    const QFontMetrics metrics(STThreadInformation->font());
    int widest = 0;
    const QString text = STThreadInformation->text();
    // Words are split only at newlines and single spaces, matching where the label can wrap.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    const QRect area = availableArea();
    // Frame thickness, clamped at zero for a window not yet framed.
    const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    const int margins = STThreadInformation->width() - STThreadInformation->contentsRect().width();
    // Example: window 600 wide, label 580, margins 0, widest word 700, area 1920 and frame 2 give
    // width = max(600, min(720, 1918)) = 720, and a label width of 700.
    const int width =
        std::max(this->width(), std::min(this->width() + widest + margins - STThreadInformation->width(),
                                         area.width() - frame.width()));
    const int labelWidth = STThreadInformation->width() + width - this->width();
    // The height the wrapped text needs at the new label width; the window grows by the shortfall,
    // limited by the screen.
    const int needed = STThreadInformation->heightForWidth(labelWidth);
    const int height =
        std::max(this->height(), std::min(this->height() + needed - STThreadInformation->height(),
                                          area.height() - frame.height()));
    // The window only grows, within the screen; keeping to its corner, it grows up and to the left.
    if (width != this->width() || height != this->height())
        resize(width, height);
}

void WThreadInformation::setBarMaximum(int maximum)
{
    // Resets the lower bound to 0; a value outside the new range is clamped by QProgressBar.
    PBTask->setRange(0, maximum);
}

void WThreadInformation::setBarValue(int value)
{
    PBTask->setValue(value);
}

void WThreadInformation::setButtonEnabled(bool enabled)
{
    BBCancelThread->setEnabled(enabled);
}

void WThreadInformation::setButtonCaption(const QString &caption)
{
    BBCancelThread->setText(caption);
}
