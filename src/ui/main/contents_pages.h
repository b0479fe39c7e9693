#pragma once

#include <QFlags>

namespace Databases {

// The pages ContentsGet refreshes, in the order it handles them.
enum class ContentsPage : unsigned
{
    Mailing = 0x01,      // the compose page's pop-up menus (reset "TabMailing")
    UserProfiles = 0x02, // the record pages, each refreshed from its table
    Lists = 0x04,
    Archive = 0x08,
    Languages = 0x10,
    Templates = 0x20,
    Scheduler = 0x40,
    DataExchange = 0x80, // the data-exchange page's pop-up menus (reset "TabDataExchange")
};
Q_DECLARE_FLAGS(ContentsPages, ContentsPage)
Q_DECLARE_OPERATORS_FOR_FLAGS(ContentsPages)

// Every page, as the window's opening refreshes them.
inline constexpr ContentsPages kAllContentsPages = ContentsPages::fromInt(0xFF);

} // namespace Databases
