/*
 * Moves controls when their parent resizes, using the locks and design geometry that setDesign()
 * stores as properties. apply() walks the widget tree, and place() runs follow() once per axis.
 */
#include "ui/common/anchors.h"

#include <QVariant>
#include <QWidget>

namespace zelt::ui::anchors {

namespace {

// One axis: the control's start and length from its locks and the parent's growth along that axis.
void follow(bool lockStart, bool lockEnd, int designStart, int designLength, int growth, int &start,
            int &length)
{
    // Example: with L and R locked, a design width of 200 becomes 300 when the parent is 100
    // wider. With R alone, a design left of 540 becomes 640.
    if (lockStart && lockEnd) {
        start = designStart;
        length = designLength + growth;
    } else if (lockEnd) {
        start = designStart + growth;
    }
    // Start lock alone, or none: the start keeps its distance and the length stays.
}

void place(QWidget *control)
{
    const QString locks = control->property(kLocksProperty).toString();
    const QWidget *parent = control->parentWidget();
    // No locks, or no parent, leaves the control where it is.
    if (locks.isEmpty() || !parent)
        return;
    const QRect design = control->property(kDesignGeometryProperty).toRect();
    const QSize designParent = control->property(kDesignParentSizeProperty).toSize();
    QRect now = control->geometry();
    int x = now.x(), width = now.width(), y = now.y(), height = now.height();
    follow(locks.contains(QLatin1Char('L')), locks.contains(QLatin1Char('R')), design.x(), design.width(),
           parent->width() - designParent.width(), x, width);
    follow(locks.contains(QLatin1Char('T')), locks.contains(QLatin1Char('B')), design.y(), design.height(),
           parent->height() - designParent.height(), y, height);
    const QRect target(x, y, width, height);
    if (target != now)
        control->setGeometry(target);
}

} // namespace

void setDesign(QWidget *control, const QString &locks, const QRect &geometry, const QSize &parentSize)
{
    control->setProperty(kLocksProperty, locks);
    control->setProperty(kDesignGeometryProperty, geometry);
    control->setProperty(kDesignParentSizeProperty, parentSize);
}

void apply(QWidget *root)
{
    for (QObject *child : root->children()) {
        // Windows among the children are skipped. Each control is placed before its own children,
        // so they follow its new size.
        if (auto *control = qobject_cast<QWidget *>(child); control && !control->isWindow()) {
            place(control);
            apply(control);
        }
    }
}

} // namespace zelt::ui::anchors
