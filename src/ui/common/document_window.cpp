/*
 * Builds the content area of a small window and keeps it in step with that window.
 * buildDocumentWindow puts a DocumentContent under the window, either as a main window's central
 * widget or inside a dialog's margin-free layout. It then builds the layout rows on it through
 * buildControls, chains the tab order and logs any build problems. DocumentContent then keeps the
 * locked controls following its size. dialogPlacement and placeAsDialog compute and apply the
 * dialog position, and placeControl registers extra controls with the same edge locks.
 */
#include "ui/common/document_window.h"

#include "app/menu_bar_main.h"
#include "platform/log.h"
#include "ui/common/anchors.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace zelt::ui {

namespace {
constexpr int kLargestSide = 32000;
const QColor kBackground(232, 232, 232);
} // namespace

DocumentContent::DocumentContent(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Content"));
    // Auto-fill paints the content with the palette's Window colour; without it the grey
    // background would not show behind the controls.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
}

void DocumentContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Re-placing runs before resized is emitted, so a listener already sees the controls at their
    // new places.
    anchors::apply(this);
    emit resized(event->size());
}

std::unique_ptr<BuiltControls> buildDocumentWindow(QWidget *window, const DocumentWindowSettings &settings,
                                                   std::span<const layout::ControlRow> rows,
                                                   DocumentContent **contentOut)
{
    window->setWindowTitle(settings.title);
    // Created without a parent; setCentralWidget or setParent below gives it its owner.
    auto *content = new DocumentContent;
    content->resize(settings.design);
    if (settings.resizable) {
        content->setMinimumSize(settings.minimum.isEmpty() ? settings.design : settings.minimum);
        content->setMaximumSize(kLargestSide, kLargestSide);
    } else {
        content->setFixedSize(settings.design);
    }
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        main->setCentralWidget(content);
        MenuBarMain::instance().installOn(main);
    } else {
        auto *outer = new QVBoxLayout(window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        // A fixed-size constraint makes the dialog take exactly the content's size, so its frame
        // cannot resize it either.
        if (!settings.resizable)
            outer->setSizeConstraint(QLayout::SetFixedSize);
        content->setParent(window);
        outer->addWidget(content);
        MenuBarMain::instance().installOn(window);
    }
    auto built = std::make_unique<BuiltControls>(
        buildControls(rows, content, window, QString(), {}, nullptr));
    applyTabOrder(content);
    for (const QString &problem : std::as_const(built->problems))
        MyLog::AddEntry(QStringLiteral("Error"), window->objectName() + QStringLiteral(".Build: ") + problem,
                        false);
    // The window gets at least the design size in each direction, or more where its size hint asks
    // for it.
    window->resize(window->sizeHint().expandedTo(settings.design));
    if (contentOut)
        *contentOut = content;
    return built;
}

QPoint dialogPlacement(const QSize &screen, int windowWidth)
{
    const double h = screen.height();
    const double w = screen.width();
    // For a 1920 x 1080 screen and a 400-pixel window: top = 540 - 5.4 x 70 = 162, left = 960 -
    // 200 = 760.
    const double top = h / 2.0 - (h / 2.0 / 100.0) * 70.0;
    const double left = w / 2.0 - double(windowWidth) / 2.0;
    return QPoint(int(left), int(top));
}

void placeAsDialog(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 x 768 area at the origin is assumed.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Adding the screen's top-left corner keeps the window on that screen when the screen does not
    // start at (0, 0).
    window->move(area.topLeft() + dialogPlacement(area.size(), window->width()));
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    // Both roles are set because labels draw their text with WindowText and buttons with
    // ButtonText.
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void placeControl(QWidget *control, const char *name, const QRect &geometry, const char *locks)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    QWidget *parent = control->parentWidget();
    // A control without a parent gets an empty parent size for its locks.
    anchors::setDesign(control, QString::fromLatin1(locks), geometry, parent ? parent->size() : QSize());
}

} // namespace zelt::ui
