#pragma once

#include "ui/common/layout_types.h"

#include <span>

// The main window's layout as data (content area 950 x 634).
namespace zelt::ui::layout {

// Every control of the main window, in creation order.
std::span<const ControlRow> mainWindowControls();

enum class MemberKind
{
    Thread,
    Timer,
    SmtpSocket,
    Pop3Socket,
};

// A background member of the main window: an engine thread, a timer or a mail connection.
struct MemberRow
{
    const char *name;
    MemberKind kind;
    int mode = 0;   // timers: 0 not running, 2 repeating
    int period = 0; // timers: milliseconds
    const char *events = "";
};

// The background members, in creation order (after the controls).
std::span<const MemberRow> mainWindowMembers();

} // namespace zelt::ui::layout
