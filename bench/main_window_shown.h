#pragma once

#include "ui/main/wmain.h"

#include <QCoreApplication>

namespace zelt::bench {

// Shows the main window and waits until every page is filled: the pages the user does not see at
// first are filled after the first paint, and a benchmark of a page wants its rows in place.
inline void showWithPagesFilled(WMain &window)
{
    window.show();
    while (window.waitingPages())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace zelt::bench
