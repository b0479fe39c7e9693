#pragma once

#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 9, Data Exchange: importing and exporting subscriber profiles.
// The handlers of the page's controls, bound by name when the window is built; each does nothing
// until the page's behaviour fills it in.
class PageDataExchange : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    Q_INVOKABLE void Tab9PMImportList_Change() {}
    Q_INVOKABLE void Tab9PMImportLanguage_Change() {}
    Q_INVOKABLE void Tab9PMImportTask_Open() {}
    Q_INVOKABLE void Tab9PMImportTask_Change() {}
    Q_INVOKABLE void Tab9BBImportStart_Action() {}
    Q_INVOKABLE void Tab9PMExportLanguage_Change() {}
    Q_INVOKABLE void Tab9PMExportList_Change() {}
    Q_INVOKABLE void Tab9BBExportStart_Action() {}
    Q_INVOKABLE void Tab9PMExportStatus_Open() {}
    Q_INVOKABLE void Tab9PMExportStatus_Change() {}
    Q_INVOKABLE void Tab9PMExportFormat_Open() {}
    Q_INVOKABLE void Tab9PMExportFormat_Change() {}
    Q_INVOKABLE void Tab9CSignFormImport_Paint(QPainter *) {}
    Q_INVOKABLE void Tab9CSignFormExport_Paint(QPainter *) {}
    Q_INVOKABLE void Tab9CBImportTestRun_Action() {}
};

} // namespace zelt::ui
