/*
 * Stores a mailing's subject, plain and HTML bodies and the packed files of an attachment folder
 * as a new template, and returns the label it was stored under. The texts come from one of three
 * places: the new-mailing form's fields, the stored row of the archived or scheduled mailing whose
 * key the page shows, or a dialog's draft. Each route first puts a working text in a status line
 * and then ends in save. save resolves the folder, packs the files, writes the row and, when a
 * main window exists, refreshes what lists templates.
 */
#include "ui/main/save_as_template.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "storage/attachments.h"
#include "storage/contents/records.h"
#include "storage/databases.h"
#include "texts/say_project.h"
#include "ui/main/form_controls.h"
#include "ui/main/page_contents.h"
#include "ui/main/page_refresh.h"

#include <QDir>

namespace zelt::ui {

namespace {

using storage::contents::MailingTexts;
using storage::contents::RecordPage;

// Prefix of every log entry written here, so each error names the public routine.
const QString kRoutine = QStringLiteral("Databases.SaveMailingAsTemplate: ");
const QColor kWorkingColor(22, 62, 255);

void logError(const QString &message)
{
    MyLog::AddEntry(QStringLiteral("Error"), kRoutine + message, true);
}

void showWorking(QLabel *status, const QString &text)
{
    form::setStatus(status, kWorkingColor, text);
}

// The texts of the shown archived or scheduled mailing, as stored.
std::optional<MailingTexts> storedTexts(const MainWindowParts &window, RecordPage page)
{
    // The key comes from the page's shown-key entry in DBStatus; an empty key means nothing is
    // shown, so it is logged and no database is read.
    const bool archive = page == RecordPage::Archive;
    const QString key = window.DBStatus().text(archive ? QStringLiteral("DBKeyFieldTabArchive")
                                                       : QStringLiteral("DBKeyFieldTabScheduler"));
    const QString what = archive ? QStringLiteral("archived mailing") : QStringLiteral("scheduled mailing");
    if (key.isEmpty()) {
        logError(QStringLiteral("No ") + what + QStringLiteral(" is shown."));
        return std::nullopt;
    }
    QString error;
    const std::optional<MailingTexts> texts = storage::contents::readMailingTexts(
        archive ? App::DBMailArchive() : App::DBScheduler(), page, key, &error);
    // A missing result with an empty error means the row is gone rather than unreadable, so a
    // message naming the key is built; for example, key "M7" on the scheduler gives: The scheduled
    // mailing "M7" is no longer stored.
    if (!texts)
        logError(error.isEmpty() ? QStringLiteral("The ") + what + QStringLiteral(" \"") + key +
                                       QStringLiteral("\" is no longer stored.")
                                 : error);
    return texts;
}

// Stores the texts with the packed files of an attachment folder (absolute, or below Workspace).
std::optional<QString> save(const MailingTexts &texts, const QString &attachmentsFolder)
{
    // A relative folder is joined to the workspace with a slash, so "NewMailing/Attachments"
    // becomes workspaceFolder() + "/NewMailing/Attachments".
    const QString folder = QDir::isAbsolutePath(attachmentsFolder)
                               ? attachmentsFolder
                               : platform::workspaceFolder() + QLatin1Char('/') + attachmentsFolder;
    QString error;
    QByteArray attachments;
    // Packing comes before the write, so a folder that cannot be packed leaves the templates
    // database untouched.
    if (!storage::packAttachments(folder, attachments, &error)) {
        logError(QStringLiteral("The attachments could not be packed: ") + error);
        return std::nullopt;
    }
    const storage::contents::TemplateSaved saved =
        storage::contents::saveTemplate(App::DBMailingTemplates(), texts, attachments);
    // A failed write is only logged, and no page is refreshed.
    if (!saved.write.ok) {
        logError(saved.write.error);
        return std::nullopt;
    }
    // The refresh needs a main window. It reloads both the templates and the scheduler contents
    // and refills the mailing page's template popup, so the new label can be picked at once.
    if (const MainWindowParts *window = MainWindowParts::current()) {
        Databases::ContentsGetKeepingEditedForms(Databases::ContentsPage::Templates |
                                                 Databases::ContentsPage::Scheduler);
        refillPopup(*window, "Tab2PMMailingTemplate", App::DBMailingTemplates(),
                    storage::contents::LabelTable::Templates, false);
    }
    // The label is the one chosen by saveTemplate, not by this code.
    return saved.label;
}

} // namespace

} // namespace zelt::ui

namespace Databases {

std::optional<QString> SaveMailingAsTemplate(const QString &source)
{
    using namespace zelt::ui;
    // Without a current main window, nothing is shown or written.
    MainWindowParts *window = MainWindowParts::current();
    if (!window)
        return std::nullopt;
    auto status = [window](const char *name) { return window->control<QLabel>(QString::fromLatin1(name)); };
    // Source names are compared without regard to letter case. The new-mailing page is saved from
    // its unsaved form fields rather than from a database row, with the short working text.
    if (source.compare(QLatin1String("WMain.TabMailing"), Qt::CaseInsensitive) == 0) {
        showWorking(status("Tab2STStatus"), SayProject::PleaseWaitDBAccessShort());
        return save({form::text(*window, "Tab2TFSubject"), form::text(*window, "Tab2TAMessageBodyText"),
                     form::text(*window, "Tab2TAMessageBodyHTML")},
                    QStringLiteral("NewMailing/Attachments"));
    }
    // Each stored page has its source name, page kind, status line and attachment folder; the loop
    // uses the first entry whose name matches.
    const struct
    {
        const char *source;
        RecordPage page;
        const char *status;
        const char *folder;
    } shown[] = {
        {"WMain.TabArchive", RecordPage::Archive, "Tab5STRecordStatistics", "CurrentArchive/Attachments"},
        {"WMain.TabScheduler", RecordPage::Scheduler, "Tab8STStatus", "CurrentScheduledMailing/Attachments"},
    };
    for (const auto &page : shown) {
        if (source.compare(QLatin1String(page.source), Qt::CaseInsensitive) != 0)
            continue;
        // The working text is shown before the stored texts are read.
        showWorking(status(page.status), SayProject::PleaseWaitDBAccess());
        const std::optional<MailingTexts> texts = storedTexts(*window, page.page);
        if (!texts)
            return std::nullopt;
        return save(*texts, QString::fromLatin1(page.folder));
    }
    // An unknown source shows and writes nothing.
    return std::nullopt;
}

std::optional<QString> SaveMailingAsTemplate(const MailingDraft &draft, QLabel *statusLine)
{
    using namespace zelt::ui;
    // The status line is the caller's; save still refreshes the main window's pages when one
    // exists.
    showWorking(statusLine, SayProject::PleaseWaitDBAccess());
    return save({draft.subject, draft.bodyText, draft.bodyHtml}, draft.attachmentsFolder);
}

} // namespace Databases
