#pragma once

#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 5, Mail Archive: the archived mailings and their bodies.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageMailArchive : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    Q_INVOKABLE void Tab5LBRecords_Open() {}
    Q_INVOKABLE bool Tab5LBRecords_CellBackgroundPaint(QPainter *, const QRect &, int, int) { return false; }
    Q_INVOKABLE bool Tab5LBRecords_CellClick(int, int, int, int) { return false; }
    Q_INVOKABLE bool Tab5LBRecords_CellTextPaint(QPainter *, int, int, int, int) { return false; }
    Q_INVOKABLE void Tab5LBRecords_KeyUp(const QString &) {}
    Q_INVOKABLE void Tab5BBDeleteRecords_Action() {}
    Q_INVOKABLE void Tab5BBTasks_Action() {}
    Q_INVOKABLE void Tab5BBTasks_Open() {}
    Q_INVOKABLE void Tab5BBPreviewHTML_Action() {}
};

} // namespace zelt::ui
