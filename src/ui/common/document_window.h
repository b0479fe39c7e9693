#pragma once

#include "ui/common/layout_builder.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <span>

// What the small windows around the main window share: a content area at the design size under the
// application's menu bar, whose locked controls follow its size; the placement of the dialog-like
// windows (top edge at 15 % of the screen height, centred across); text colours.
namespace zelt::ui {

// The window's settings record.
struct DocumentWindowSettings
{
    QString title;
    QSize design;  // content-area size at creation
    QSize minimum; // smallest content area; the design size when empty
    bool resizable = true;
};

// The content area: re-places its locked controls whenever its size changes, then calls resized.
class DocumentContent : public QWidget
{
    Q_OBJECT

public:
    explicit DocumentContent(QWidget *parent = nullptr);

signals:
    void resized(QSize size);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Gives window (a QMainWindow or a QDialog) its title, the background RGB(232,232,232), the menu bar
// MenuBarMain and a content area of the design size (fixed unless resizable, at most 32000 x 32000),
// then builds rows on it with handlers from window and chains the tab order. Problems of the build are
// logged under the window's name.
std::unique_ptr<BuiltControls> buildDocumentWindow(QWidget *window, const DocumentWindowSettings &settings,
                                                   std::span<const layout::ControlRow> rows,
                                                   DocumentContent **content = nullptr);

// Where a dialog-like window of that width goes on a screen of that size: top = H / 2 - (H / 2 / 100)
// x 70 and left = W / 2 - width / 2, computed in floating point and cut to whole pixels.
QPoint dialogPlacement(const QSize &screen, int windowWidth);
// Moves window to dialogPlacement() on the main screen.
void placeAsDialog(QWidget *window);

// Sets the colour a label or button draws its text in.
void setTextColor(QWidget *widget, const QColor &color);

// Places a control that the layout kinds do not cover (a progress bar, a web view) at its design
// geometry with its edge locks, as the builder does for its own controls.
void placeControl(QWidget *control, const char *name, const QRect &geometry, const char *locks);

} // namespace zelt::ui
