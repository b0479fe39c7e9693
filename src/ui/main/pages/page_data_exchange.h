#pragma once

#include "ui/main/wmain_page.h"

namespace zelt::ui {

// Page 9, Data Exchange: importing and exporting subscriber profiles. The handlers of the page's
// controls, bound by name when the window is built. Each form's sign is evaluated by one function
// (its colour and whether its start button is enabled); the Paint handlers only draw it.
class PageDataExchange : public WMainPage
{
    Q_OBJECT

public:
    using WMainPage::WMainPage;

    Q_INVOKABLE void Tab9PMImportList_Change();
    Q_INVOKABLE void Tab9PMImportLanguage_Change();
    Q_INVOKABLE void Tab9PMImportTask_Open();
    Q_INVOKABLE void Tab9PMImportTask_Change();
    // Refuses while a data-exchange job goes on, or while a mailing or remote management works (the
    // import's transaction would hold the profile file they need); else the progress window, a new
    // dictionary with "Status" 100, the poller on, the open dialog, and the import thread.
    Q_INVOKABLE void Tab9BBImportStart_Action();
    Q_INVOKABLE void Tab9PMExportLanguage_Change();
    Q_INVOKABLE void Tab9PMExportList_Change();
    // Refuses while a data-exchange job goes on; else as the import with "Status" 200, the save dialog
    // and the export thread.
    Q_INVOKABLE void Tab9BBExportStart_Action();
    Q_INVOKABLE void Tab9PMExportStatus_Open();
    Q_INVOKABLE void Tab9PMExportStatus_Change();
    Q_INVOKABLE void Tab9PMExportFormat_Open();
    Q_INVOKABLE void Tab9PMExportFormat_Change();
    Q_INVOKABLE void Tab9CSignFormImport_Paint(QPainter *g);
    Q_INVOKABLE void Tab9CSignFormExport_Paint(QPainter *g);
    Q_INVOKABLE void Tab9CBImportTestRun_Action();

    // After a test run: no row chosen in any of the seven pop-ups, both signs evaluated.
    void clearChoices();
    // Evaluates a form's sign: green when every pop-up of the form has a chosen row; the start button is
    // enabled only when green and no data-exchange job goes on. The sign is then repainted.
    void evaluateImportSign();
    void evaluateExportSign();

private:
    enum class Job
    {
        Import,
        Export,
    };
    // The start's common steps: the progress window, a new dictionary with the job and its first status,
    // the poller on, then the file dialog. The file chosen, or empty (the job is then ended with 99).
    QString beginJob(Job job);
    // Ends a job that started no thread: the cancelled text in its window and "Status" 99.
    void cancelStartedJob();

    bool m_importSignGreen = false;
    bool m_exportSignGreen = false;
};

} // namespace zelt::ui
