#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// Edge locks: a locked edge of a control keeps its distance to the same edge of the control's parent
// when the parent changes size. Each control carries its locks ("LTRB" letters) and its place at the
// design size as dynamic properties; apply() re-places every locked control below a widget.
namespace zelt::ui::anchors {

// The dynamic properties a control carries.
inline constexpr const char *kLocksProperty = "locks";
inline constexpr const char *kDesignGeometryProperty = "designGeometry";
inline constexpr const char *kDesignParentSizeProperty = "designParentSize";

// Records the control's locks, its geometry in its parent and the parent's size, both at the design size.
void setDesign(QWidget *control, const QString &locks, const QRect &geometry, const QSize &parentSize);

// Re-places the locked controls below root, parents before their children, from each parent's current
// size. Only what the locks move is set: a coordinate that no lock moves keeps its current value, so
// controls that resize handlers place themselves are left to them.
void apply(QWidget *root);

} // namespace zelt::ui::anchors
