#pragma once

#include "ui/common/handler_binding.h"
#include "ui/common/layout_types.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

class QMetaMethod;
class QWidget;

// Builds a window's controls and background members from their layout rows: each control is created,
// named, given its text, text size, place (converted from window coordinates to its parent's origin),
// locks, tab index, initial state and kind settings, then its events are bound to the handlers named
// after it. Problems (an unknown parent, a missing handler, a handler of the wrong signature) are
// collected, not fatal: the window still opens.
namespace zelt::ui {

// The dynamic property holding a control's tab index among the controls of its parent and page.
inline constexpr const char *kTabIndexProperty = "tabIndex";

struct BuiltControls
{
    QHash<QString, QWidget *> byName;
    QStringList names;           // creation order
    QList<Handler> openHandlers; // the bound Open events, in creation order
    QStringList problems;
};

// Builds rows on content (the window's content area, origin of the rows' coordinates). Controls on
// "window" get their handlers from windowOwner; the pages of the tab panel named pagesPanel are
// contentsPages (their handlers' owners) in page order.
BuiltControls buildControls(std::span<const layout::ControlRow> rows, QWidget *content, QObject *windowOwner,
                            const QString &pagesPanel, const QList<QWidget *> &contentsPages,
                            HandlerTrace *trace);

// The names of a comma-separated list ("Open,Change"), blanks trimmed, empty names dropped.
QStringList splitList(const char *list);

// The handler named name + "_" + event on owner when fits accepts its signature; otherwise a problem is
// recorded and an unbound handler returned.
Handler resolveHandler(QObject *owner, const QString &name, const QString &event, HandlerTrace *trace,
                       QStringList &problems, const std::function<bool(const QMetaMethod &)> &fits);

// Chains the keyboard focus through the controls below content: within one parent and page by tab
// index, a control's own children (a panel's pages, a rectangle's buttons) right after it.
void applyTabOrder(QWidget *content);

} // namespace zelt::ui
