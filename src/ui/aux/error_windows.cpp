#include "ui/aux/error_windows.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "app/message_keys.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "texts/say1.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One control of a window laid out at fixed geometry (content-area pixels).
struct Placement
{
    const char *name;
    int left, top, width, height;
};

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 230;

// The message label LMessage fills LMessageArea, which scrolls it when its text is longer than the area.
constexpr Placement kLogMessageLayout[] = {
    {"LHeadline", 18, 13, 502, 20}, {"Line1", 18, 34, 502, 1},       {"LMessageArea", 18, 46, 502, 130},
    {"BBQuit", 18, 188, 350, 22},   {"BBCancel", 380, 188, 140, 22},
};

constexpr Placement kLogQuitAppMessageLayout[] = {
    {"LHeadline", 18, 13, 502, 20},
    {"Line1", 18, 34, 502, 1},
    {"LMessageArea", 18, 46, 502, 130},
    {"BBQuit", 18, 188, 502, 22},
};

// The support mailbox named at the end of the fatal-error message.
const char *const kSupportAddress = "support@zelt.example";

template <std::size_t N> void applyLayout(QWidget *content, const Placement (&layout)[N])
{
    for (const Placement &place : layout) {
        if (auto *control = content->findChild<QWidget *>(QString::fromLatin1(place.name)))
            control->setGeometry(place.left, place.top, place.width, place.height);
    }
}

// The frame both windows share: title, fixed content area of 540 x 230 under the application's menu
// bar, headline, rule and message label. Returns the content area the controls go into.
QWidget *buildFrame(QDialog *window, const QString &title, const QString &headline, QLabel **message)
{
    window->setWindowTitle(title);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(232, 232, 232));
    window->setPalette(palette);

    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *content = new QWidget(window);
    content->setObjectName(QStringLiteral("Content"));
    content->setFixedSize(kWindowWidth, kWindowHeight);
    outer->addWidget(content);

    auto *head = new QLabel(headline, content);
    head->setObjectName(QStringLiteral("LHeadline"));
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    auto *line = new QFrame(content);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, QColor(160, 160, 160));
    line->setPalette(linePalette);
    // A message that fits shows as the label of its place; a longer one (the advice over a damaged file)
    // scrolls in that place, by its scroll bar, the mouse wheel or the keys, so that all of it can be read.
    // The label is sized to its text by fitMessage(), which gives the area a tab stop once it scrolls.
    App::newMessageArea(window, content, message)->setWidgetResizable(false);
    (*message)->setTextFormat(Qt::PlainText);

    MenuBarMain::instance().installOn(window);
    return content;
}

// Sizes the message label to its whole text at the width of its area, less the scroll bar when the text is
// taller than the area; the area then scrolls it, and only then takes a tab stop, for its keys to scroll it.
void fitMessage(QLabel *label)
{
    auto *area =
        qobject_cast<QScrollArea *>(label->parentWidget() ? label->parentWidget()->parentWidget() : nullptr);
    if (!area)
        return;
    int width = area->width();
    int height = label->heightForWidth(width);
    const bool scrolls = height > area->height();
    if (scrolls) {
        width -= area->verticalScrollBar()->sizeHint().width();
        height = label->heightForWidth(width);
    }
    label->resize(width, std::max(height, area->height()));
    area->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::NoFocus);
}

// The keyboard order of an error window: its buttons in the order given, the first one with the focus at the
// open, then the message's area (a tab stop only while its text scrolls), and from the message back to the
// first.
void orderKeys(QWidget *content, const QList<QWidget *> &buttons)
{
    App::orderNoticeKeys(content, buttons);
    buttons.constFirst()->setFocus();
}

// The dialog placement: centred across, its top at 15 % of the main screen's height.
void place(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const double height = screen->geometry().height();
    const double width = screen->geometry().width();
    const int top = int(height / 2 - (height / 2 / 100 * 70));
    const int left = int(width / 2 - double(window->width()) / 2);
    window->move(screen->geometry().left() + left, screen->geometry().top() + top);
}

QPushButton *makeButton(QWidget *content, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, content);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QPointer<WLogMessage> g_logMessage;
QPointer<WLogQuitAppMessage> g_logQuitAppMessage;

} // namespace

namespace zelt::ui {

void RegisterErrorWindows()
{
    App::SetWindowOpener(QStringLiteral("WLogMessage"),
                         [](const QString &message) { WLogMessage::instance().ShowMe(message); });
    App::SetWindowOpener(QStringLiteral("WLogQuitAppMessage"),
                         [](const QString &) { WLogQuitAppMessage::instance().ShowMe(); });
}

} // namespace zelt::ui

QString WLogMessage::SayWindowHeadline(const QString &language)
{
    return zelt::texts::lookup("WLogMessage", "WLogMessage.SayWindowHeadline", "Software Error Notification",
                               language);
}

QString WLogMessage::SayHeadline(const QString &language)
{
    return zelt::texts::lookup("WLogMessage", "WLogMessage.SayHeadline",
                               "I found a serious problem that needs your attention...", language);
}

QString WLogMessage::SayMessageFooter(const QString &language)
{
    return zelt::texts::lookup(
        "WLogMessage", "WLogMessage.SayMessageFooter",
        "I'm trying to continue normal operation...\n\nHowever it's recommend to quit and restart "
        "me. If the problem persists, please contact our customer service for assistance.",
        language);
}

WLogMessage::WLogMessage()
{
    setObjectName(QStringLiteral("WLogMessage"));
    QWidget *content = buildFrame(this, SayWindowHeadline(), SayHeadline(), &m_message);
    QPushButton *quit = makeButton(content, QStringLiteral("BBQuit"), Say1::QuitAppNow());
    QPushButton *cancel = makeButton(content, QStringLiteral("BBCancel"), Say1::Cancel());
    applyLayout(content, kLogMessageLayout);
    orderKeys(content, {cancel, quit});
    // Quitting from here is an ordinary quit request, with all its questions.
    connect(quit, &QPushButton::clicked, this, [] { App::Quit(0); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

WLogMessage &WLogMessage::instance()
{
    if (!g_logMessage) {
        g_logMessage = new WLogMessage;
        g_logMessage->adjustSize();
        place(g_logMessage);
        g_logMessage->show();
    }
    return *g_logMessage;
}

bool WLogMessage::isOpen()
{
    return !g_logMessage.isNull();
}

void WLogMessage::ShowMe(const QString &message)
{
    m_message->setText(message + QStringLiteral("\n\n") + SayMessageFooter());
    fitMessage(m_message);
}

QString WLogQuitAppMessage::SayWindowHeadline(const QString &language)
{
    return zelt::texts::lookup("WLogQuitAppMessage", "WLogQuitAppMessage.SayWindowHeadline",
                               "Software Error Notification", language);
}

QString WLogQuitAppMessage::SayHeadline(const QString &language)
{
    return zelt::texts::lookup("WLogQuitAppMessage", "WLogQuitAppMessage.SayHeadline",
                               "I found a serious problem that needs your attention...", language);
}

QString WLogQuitAppMessage::SayMessage(const QString &language)
{
    static const QByteArray english =
        QByteArray(
            "Unfortunately, I'm unable to continue normal operation and have to quit immediately. Please "
            "excuse "
            "the inconvenience this may cause.\n\nFurther information is available in my log file.\n\nIf the "
            "problem persists after restarting, please contact our customer service for assistance (e-mail "
            "address: ") +
        kSupportAddress + ").";
    return zelt::texts::lookup("WLogQuitAppMessage", "WLogQuitAppMessage.SayMessage", english.constData(),
                               language);
}

WLogQuitAppMessage::WLogQuitAppMessage()
{
    setObjectName(QStringLiteral("WLogQuitAppMessage"));
    QLabel *message = nullptr;
    QWidget *content = buildFrame(this, SayWindowHeadline(), SayHeadline(), &message);
    message->setText(SayMessage());
    QPushButton *quit = makeButton(content, QStringLiteral("BBQuit"), Say1::QuitAppNow());
    QFont bold = quit->font();
    bold.setBold(true);
    quit->setFont(bold);
    applyLayout(content, kLogQuitAppMessageLayout);
    fitMessage(message);
    orderKeys(content, {quit});
    connect(quit, &QPushButton::clicked, this, [] {
        // The flag comes first: the quit sequence must ask nothing.
        App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
        MyLog::AddEntry(
            QStringLiteral("Error"),
            QStringLiteral("Runtime exception... a serious application error occurred ! Please excuse, but I "
                           "have to quit."),
            false);
        App::Quit(0);
    });
}

void WLogQuitAppMessage::keyPressEvent(QKeyEvent *event)
{
    // Escape does not dismiss the fatal-error window; its button is the way out. (Its close box
    // simply closes it.)
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

WLogQuitAppMessage &WLogQuitAppMessage::instance()
{
    if (!g_logQuitAppMessage) {
        g_logQuitAppMessage = new WLogQuitAppMessage;
        g_logQuitAppMessage->adjustSize();
        place(g_logQuitAppMessage);
        g_logQuitAppMessage->show();
    }
    return *g_logQuitAppMessage;
}

bool WLogQuitAppMessage::isOpen()
{
    return !g_logQuitAppMessage.isNull();
}

bool WLogQuitAppMessage::ShowMe()
{
    return true;
}
