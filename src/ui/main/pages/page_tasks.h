#pragma once

#include "engines/engine_registry.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QPrinter;
class QWidget;
namespace zelt::ui {
class MainWindowParts;
}

// The tasks frame of the record pages' tasks menus, and the tasks that the archive, templates and
// scheduler pages' menus share.
namespace zelt::ui::page_tasks {

// The frame a record page's tasks menu runs each chosen entry in. prefix names the page's controls
// ("Tab3": Tab3BBTasks, Tab3BBUpdateRecord). With a busy test given, that test comes first and a busy
// answer ends the entry (its notice shown). Then, only while the page's Save button is enabled, the
// modified-record question, whose Cancel ends the entry before anything changes. The tasks button is
// off (repainted at once) while task runs, and on again afterwards whatever task did. False when the
// entry ended before task ran.
bool runInTasksFrame(MainWindowParts &window, const char *prefix, const std::function<void()> &task,
                     std::optional<engines::BusyTest> busyTest = std::nullopt);

// How a task ended: Normal lets the menu's frame finish (button on, sign evaluated); Early means a
// dialog was cancelled or the task refused, and the button only comes back on.
enum class TaskEnd
{
    Normal,
    Early,
};

// Prints one of two bodies (text areas by name): asks which when both hold text, else the one that
// does (the HTML body when neither does); then the print dialog (printerChooser); pages at most 760
// high in a column of 560, each ending between two lines, in the area's font.
TaskEnd printBody(MainWindowParts &window, const char *textBody, const char *htmlBody);

// Copies the regular files of a working folder below Workspace into a folder the user chooses. No
// file: the notice. When an attachment's name in the chosen folder is one of the program's own files,
// nothing is copied and a notice names that file. A name the chosen folder already holds is never
// overwritten; a file that was not copied is named in a notice instead of the success text. On success
// the status label gets
// "Attachments have been exported successfully." (blue when recolour).
TaskEnd exportAttachments(MainWindowParts &window, const QString &relativeFolder, const char *statusLabel,
                          bool recolour);

// Chooses the export's target folder (a folder dialog on the Desktop; tests replace it); empty when
// none was chosen.
std::function<QString(QWidget *parent)> &exportFolderChooser();
// Sets up the printer of the print task: the system's print dialog, without a parent (tests replace
// it); false when it was cancelled.
std::function<bool(QPrinter &printer)> &printerChooser();

// The modified-record question, asked only while that Save button is enabled; true to go on.
bool confirmTaskOverUnsavedEdits(MainWindowParts &window, const char *saveButton);

// The tasks of the template and scheduler pages' menus.
enum class FormTask
{
    Print,
    SaveAsTemplate,
    ExportAttachments,
    ValidateLinks,
    SendPreview,
};

// One of those two pages: its control names begin with prefix ("Tab7"); its menu lists tasks with
// their entry texts, in menu order.
struct FormTasksPage
{
    const char *prefix;
    QString workingFolder; // below Workspace: "CurrentTemplate/Attachments"
    QList<std::pair<FormTask, QString>> tasks;
};

// The menu's Open: its entries.
void addFormTaskEntries(MainWindowParts &window, const FormTasksPage &page);
// The menu's Action: the modified-record question while Save is enabled, the button off while the
// chosen task runs, then on again and, unless the task ended early, the sign evaluated with the
// task's result text kept.
void runFormTask(MainWindowParts &window, const FormTasksPage &page, const std::function<void()> &evaluate);

// The end of a template or scheduler task: the page's sign is evaluated, and a result text that the
// task wrote into the status label (export, save as template) is written again after it, so it stays.
void evaluateKeepingResult(MainWindowParts &window, const char *statusLabel,
                           const std::function<void()> &evaluate);

} // namespace zelt::ui::page_tasks
