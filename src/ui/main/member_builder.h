#pragma once

#include "ui/common/handler_binding.h"
#include "ui/main/layout_table.h"

#include <QStringList>

#include <span>

namespace zelt::ui {

class WMainBackground;

// Creates the background members as children of owner and binds their events to owner's handlers;
// returns the problems.
QStringList buildMembers(std::span<const layout::MemberRow> rows, WMainBackground &owner,
                         HandlerTrace *trace);

} // namespace zelt::ui
