/*
 * Runs the Tasks menu entries of the record forms: printing one body, copying the working folder's
 * attachments out, saving as a template, validating links and sending a preview. runFormTask looks
 * up the chosen row and runs the matching task inside runInTasksFrame. That frame refuses while
 * busy or when unsaved edits are not confirmed, and keeps the menu button disabled while the task
 * runs. After a task that ends normally, evaluateKeepingResult evaluates the form again but keeps
 * an export or template result in the status line. Each control is found by the page prefix plus a
 * fixed suffix. The folder and printer choices go through replaceable static function objects.
 */
#include "ui/main/pages/page_tasks.h"

#include "app/file_dialogs.h"
#include "app/generic_dialogues.h"
#include "app/print_dialogs.h"
#include "platform/paths.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/refuse_while_busy.h"
#include "ui/main/form_controls.h"
#include "ui/main/mail_tasks.h"
#include "ui/main/main_window_parts.h"
#include "ui/main/save_as_template.h"
#include "ui/tools/wprint_mailing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace zelt::ui::page_tasks {

namespace {

// The status colour for a finished export or a saved template.
const QColor kInformation(22, 62, 255);

// The folder dialog starts on the desktop and returns the path it reports as chosen.
QString chooseFolderByDialog(QWidget *parent)
{
    const std::unique_ptr<QFileDialog> dialog = app::newFileDialog(parent, app::FileChoice::Folder);
    dialog->setDirectory(zelt::platform::desktopFolder());
    return app::chosenPath(*dialog);
}

// Prints a text in the area's font in a 560 wide column, at most 760 high a page. A page ends before
// the first line that would not fit on it whole, so no line is cut in two at a page's edge.
void printText(QPrinter &printer, const QString &text, const QFont &font)
{
    // The height limit of one printed page, in the document's own units, for the 560 wide column.
    constexpr qreal kPageHeight = 760;
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(text);
    document.setTextWidth(560);
    (void)document.size(); // lays the whole text out

    // Each page: where it begins in the text (its first line keeps the text's margin above it, as on
    // the first page) and its lines, each with the position of its block (a plain text has no frames).
    struct Page
    {
        qreal top = 0;
        QList<std::pair<QTextLine, QPointF>> lines;
    };
    // The first page starts at 0 already, so the first line always lands on it.
    QList<Page> pages{Page{}};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = layout->position().y() + line.y();
            // A new page starts only when the current one already has lines. A single line taller
            // than the limit is printed alone on its page. Example: page top 0, line top 750,
            // height 20 → 770 > 760 → new page.
            if (!pages.last().lines.isEmpty() && top + line.height() > pages.last().top + kPageHeight)
                pages.append(Page{top - document.documentMargin(), {}});
            pages.last().lines.append({line, layout->position()});
        }
    }

    QPainter painter(&printer);
    painter.setPen(Qt::black);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            printer.newPage();
        for (const auto &[line, origin] : pages.at(page).lines)
            line.draw(&painter, origin - QPointF(0, pages.at(page).top));
        // Lets the interface process events between pages.
        QCoreApplication::processEvents();
    }
}

} // namespace

// The one chooser that every export uses; assigning to the returned reference replaces it for all
// later calls.
std::function<QString(QWidget *)> &exportFolderChooser()
{
    static std::function<QString(QWidget *)> chooser = chooseFolderByDialog;
    return chooser;
}

// Likewise the one printer chooser; it returns whether a printer was chosen.
std::function<bool(QPrinter &)> &printerChooser()
{
    static std::function<bool(QPrinter &)> chooser = [](QPrinter &printer) {
        return app::choosePrinter(printer);
    };
    return chooser;
}

// With both bodies filled, the print dialog decides; its answer "2" ends Early, so the form is not
// evaluated again. With at most one filled, the text is printed when it is non-empty, otherwise
// the HTML.
TaskEnd printBody(MainWindowParts &window, const char *textBody, const char *htmlBody)
{
    const QString text = form::text(window, textBody);
    const QString html = form::text(window, htmlBody);
    QString choice;
    if (!text.isEmpty() && !html.isEmpty()) {
        choice = WPrintMailing::ShowMe();
        if (choice == QLatin1String("2"))
            return TaskEnd::Early;
    } else {
        choice = text.isEmpty() ? QStringLiteral("HTML") : QStringLiteral("Text");
    }
    QPrinter printer;
    // A declined printer still ends Normal.
    if (!printerChooser()(printer))
        return TaskEnd::Normal;
    const char *area = choice == QLatin1String("Text") ? textBody : htmlBody;
    const QWidget *control = window.control(QString::fromLatin1(area));
    // The font is that of the printed area's control, or a default font when the control is not
    // found.
    printText(printer, choice == QLatin1String("Text") ? text : html, control ? control->font() : QFont());
    return TaskEnd::Normal;
}

// Copies the working folder's entries into a chosen folder. The status line changes only when
// every entry is copied.
TaskEnd exportAttachments(MainWindowParts &window, const QString &relativeFolder, const char *statusLabel,
                          bool recolour)
{
    const QDir source(platform::workspaceFolder() + QLatin1Char('/') + relativeFolder);
    // Hidden and system entries count, so the folder is "empty" only when it holds nothing at all.
    const QFileInfoList items = source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                                     QDir::System, QDir::NoSort);
    if (items.isEmpty()) {
        WGenericOneButtonDialogue::ShowMe(&window.widget(),
                                          SayProject::WindowNotificationAttachmentsHeadline(),
                                          SayProject::WindowNotificationNoAttachmentsMessage(), Say1::Okay());
        return TaskEnd::Early;
    }
    const QString target = exportFolderChooser()(&window.widget());
    // A cancelled choice, or a path that is not a folder, ends Early.
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return TaskEnd::Early;
    // A folder where an attachment's name is one of the program's own files takes none of them.
    for (const QFileInfo &item : items) {
        // Checked for all entries before any copy, so a refusal copies nothing.
        if (app::refuseLiveFile(&window.widget(), QDir(target).filePath(item.fileName())))
            return TaskEnd::Early;
    }

    // Regular files only, their content (a link is followed, never copied as a link); an existing name
    // in the chosen folder is left alone.
    QStringList notCopied;
    for (const QFileInfo &item : items) {
        const QString destination = QDir(target).filePath(item.fileName());
        // A folder entry, a name already in the target, or a failed copy puts the name on the
        // list.
        const bool copied = item.isFile() && !QFileInfo::exists(destination) &&
                            QFile::copy(item.canonicalFilePath(), destination);
        if (!copied)
            notCopied.append(item.fileName());
        QCoreApplication::processEvents();
    }
    // Any uncopied name brings a notice that lists them all, and the status line stays as it was.
    if (!notCopied.isEmpty()) {
        WGenericOneButtonDialogue::ShowMe(
            &window.widget(), SayProject::WindowNotificationAttachmentsHeadline(),
            SayProject::AttachmentsNotExported() + notCopied.join(QStringLiteral(", ")), Say1::Okay());
        return TaskEnd::Normal;
    }
    auto *label = window.control<QLabel>(QString::fromLatin1(statusLabel));
    // recolour chooses between the information colour and the label's present colour.
    if (recolour)
        form::setStatus(label, kInformation, SayProject::AttachmentsExported());
    else
        form::setStatusText(window, statusLabel, SayProject::AttachmentsExported());
    return TaskEnd::Normal;
}

// Proceeds without asking when the save button is missing or disabled. Otherwise any answer but
// "2" proceeds.
bool confirmTaskOverUnsavedEdits(MainWindowParts &window, const char *saveButton)
{
    const QWidget *save = window.control(QString::fromLatin1(saveButton));
    if (!save || !save->isEnabled())
        return true;
    return WGenericTwoButtonDialogue::ShowMe(
               &window.widget(), SayProject::WindowImportantInformationHeadline(),
               SayProject::WindowConfirmStartTaskMessage(), Say1::Proceed(), Say1::Cancel())
               .toInt() != 2;
}

// Reads the label's text and colour before evaluate. A result (the export message, or the template
// message followed by a space and a label) is then written back over what the evaluation set.
void evaluateKeepingResult(MainWindowParts &window, const char *statusLabel,
                           const std::function<void()> &evaluate)
{
    auto *label = window.control<QLabel>(QString::fromLatin1(statusLabel));
    const QString result = label ? label->text() : QString();
    const bool isResult = result == SayProject::AttachmentsExported() ||
                          result.startsWith(SayProject::StatusTemplateAdded() + QLatin1Char(' '));
    const QColor colour = label ? label->palette().color(QPalette::WindowText) : QColor();
    evaluate();
    if (isResult)
        form::setStatus(label, colour, result);
}

void addFormTaskEntries(MainWindowParts &window, const FormTasksPage &page)
{
    // Rows follow page.tasks' order, so the menu index matches runFormTask's lookup.
    if (auto *tasks = window.control<MenuButton>(QLatin1String(page.prefix) + QStringLiteral("BBTasks"))) {
        for (const auto &task : page.tasks)
            tasks->addRow(task.second);
    }
}

bool runInTasksFrame(MainWindowParts &window, const char *prefix, const std::function<void()> &task,
                     std::optional<engines::BusyTest> busyTest)
{
    const QString page = QLatin1String(prefix);
    auto *tasks = window.control<MenuButton>(page + QStringLiteral("BBTasks"));
    // The order of checks is: button found, the busy test (only when one is given), then the
    // unsaved-edits question on "<prefix>BBUpdateRecord". Any refusal returns false, and the task
    // does not run.
    if (!tasks || (busyTest && refuseWhileBusy(&window.widget(), *busyTest)) ||
        !confirmTaskOverUnsavedEdits(window,
                                     (page + QStringLiteral("BBUpdateRecord")).toLatin1().constData()))
        return false;
    tasks->setEnabled(false);
    // Shows the disabled button before a task that may block.
    tasks->repaint();
    task();
    tasks->setEnabled(true);
    return true;
}

void runFormTask(MainWindowParts &window, const FormTasksPage &page, const std::function<void()> &evaluate)
{
    const QString prefix = QLatin1String(page.prefix);
    const auto name = [&prefix](const char *suffix) { return (prefix + QLatin1String(suffix)).toLatin1(); };
    const QByteArray textBody = name("TAMessageBodyText");
    const QByteArray htmlBody = name("TAMessageBodyHTML");
    const QByteArray status = name("STStatus");
    const QString folder = platform::workspaceFolder() + QLatin1Char('/') + page.workingFolder;
    TaskEnd end = TaskEnd::Normal;
    // end stays Normal unless the task is printing or exporting.
    const bool ran = runInTasksFrame(window, page.prefix, [&] {
        const int index = window.control<MenuButton>(prefix + QStringLiteral("BBTasks"))->menuValue();
        // An index outside the list becomes FormTask(-1), which matches no case. The frame still
        // counts as run, so the form is evaluated again.
        switch (index >= 0 && index < page.tasks.size() ? page.tasks.at(index).first : FormTask(-1)) {
        case FormTask::Print:
            end = printBody(window, textBody.constData(), htmlBody.constData());
            break;
        case FormTask::SaveAsTemplate:
            // The stored scheduled mailing (not the form's edits) with the files the folder holds now.
            if (const std::optional<QString> label =
                    Databases::SaveMailingAsTemplate(QStringLiteral("WMain.TabScheduler")))
                form::setStatus(window.control<QLabel>(QString::fromLatin1(status)), kInformation,
                                SayProject::StatusTemplateAdded() + QLatin1Char(' ') + *label);
            break;
        case FormTask::ExportAttachments:
            // The templates page keeps the label's colour.
            end = exportAttachments(window, page.workingFolder, status.constData(), prefix != QLatin1String("Tab7"));
            break;
        case FormTask::ValidateLinks:
            // Both bodies are validated together, joined by a newline.
            validateLinks(&window.widget(), form::text(window, textBody.constData()) + QLatin1Char('\n') +
                                                form::text(window, htmlBody.constData()));
            break;
        case FormTask::SendPreview:
            startSendPreview(&window.widget(),
                             {form::text(window, name("TFRecordSubject").constData()),
                              form::text(window, textBody.constData()),
                              form::text(window, htmlBody.constData())},
                             folder);
            break;
        }
    });
    // Only a task that ran and ended Normal brings the evaluation.
    if (ran && end == TaskEnd::Normal)
        evaluateKeepingResult(window, status.constData(), evaluate);
}

} // namespace zelt::ui::page_tasks
