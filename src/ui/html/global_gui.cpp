/*
 * Carries out the HTML body tools on whichever editor a target name resolves to through
 * editorOfTarget, building every text before the body is touched and writing it through
 * insertAtSelection or replaceAll, so each change is one undo step. The image, link, table and
 * list tools share insertFromHelper: a modal helper window leaves its answer in Data, askHelper
 * splits it with readHandBack, a builder turns the fields into a snippet, and the snippet is
 * inserted or refused with a notice. The import tool reads the whole file before asking Replace or
 * Append, and HTMLOptionsController switches the tool controls found under an editor's registered
 * window.
 */
#include "ui/html/global_gui.h"

#include "app/app.h"
#include "app/file_dialogs.h"
#include "app/file_types.h"
#include "app/generic_dialogues.h"
#include "platform/paths.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/html/html_editors.h"
#include "ui/html/html_file.h"
#include "ui/html/html_snippets.h"
#include "ui/html/insert_windows.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QDir>
#include <QTextCursor>

#include <optional>

using namespace zelt::ui::html;

namespace GlobalGUI {

namespace {

// The registered HTML body of the target's editor; nullptr for an unknown target or an editor with
// no live registration, in which case the callers skip the edit but still return true.
QPlainTextEdit *targetArea(const QString &target)
{
    const std::optional<Editor> editor = editorOfTarget(target);
    return editor ? editorBody(*editor) : nullptr;
}

// The window that holds the target's area, else the main window: where notices about it are shown.
QWidget *targetWindow(const QString &target)
{
    const std::optional<Editor> editor = editorOfTarget(target);
    QWidget *window = editor ? editorWindow(*editor) : nullptr;
    return window ? window : App::MainWindow();
}

// Shows the helper window modally (a fresh one, without a parent) and reads its hand-back: the fields,
// or nothing after "Cancel" or a text that does not fit (Data is then emptied).
template <typename Window> std::optional<QStringList> askHelper(int fieldCount)
{
    {
        // The inner block ends the window's life as soon as exec returns, so Data is read only
        // after the window is gone.
        Window window;
        window.exec();
    }
    if (Data == QLatin1String("Cancel")) {
        Data.clear();
        return std::nullopt;
    }
    // With fieldCount 2, "0|3" gives ["0", "3"], while "0|" gives nothing because each group needs
    // at least one character; every path that returns nothing leaves Data empty.
    std::optional<QStringList> fields = readHandBack(Data, fieldCount);
    if (!fields)
        Data.clear();
    return fields;
}

bool insertInto(const QString &target, const QString &snippet)
{
    if (QPlainTextEdit *area = targetArea(target))
        insertAtSelection(area, snippet);
    // True even when no area was found: the hand-back was valid, there was only nowhere to put it.
    return true;
}

// A table or list over the ceiling: a notice, nothing inserted.
bool refuseTooLarge(const QString &target)
{
    // Emptied here too, so every insert tool that returns false leaves Data empty.
    Data.clear();
    WGenericOneButtonDialogue::ShowMe(targetWindow(target), SayProject::HTMLTooManyElementsHeadline(),
                                      SayProject::HTMLTooManyElementsMessage(), Say1::Okay());
    return false;
}

// The common steps of the four insert tools: the helper window's answer, the snippet built whole
// before the body is touched (nothing for a table or list over the ceiling), then one insertion.
template <typename Window, typename Build>
bool insertFromHelper(const QString &target, int fieldCount, Build build)
{
    const std::optional<QStringList> fields = askHelper<Window>(fieldCount);
    if (!fields)
        return false;
    const std::optional<QString> snippet = build(*fields);
    // A nullopt snippet can only come from the table and list builders; the image and link
    // builders always wrap their text.
    return snippet ? insertInto(target, *snippet) : refuseTooLarge(target);
}

// Replaces the whole text of area as one edit.
void replaceAll(QPlainTextEdit *area, const QString &text)
{
    // A cursor of its own on the document, so the area's caret is not moved; the edit block makes
    // the replacement one undo step.
    QTextCursor cursor(area->document());
    cursor.select(QTextCursor::Document);
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
}

} // namespace

bool HTMLBodyInsertImage(const QString &target)
{
    return insertFromHelper<WHTMLInsertImage>(target, 5, [](const QStringList &fields) {
        return std::optional<QString>(imageSnippet(fields));
    });
}

bool HTMLBodyInsertLink(const QString &target)
{
    return insertFromHelper<WHTMLInsertLink>(target, 4, [](const QStringList &fields) {
        return std::optional<QString>(linkSnippet(fields));
    });
}

bool HTMLBodyInsertTable(const QString &target)
{
    return insertFromHelper<WHTMLInsertTable>(target, 5, &tableSnippet);
}

bool HTMLBodyInsertList(const QString &target)
{
    return insertFromHelper<WHTMLInsertList>(target, 2, &listSnippet);
}

bool HTMLBuildStructure(const QString &target)
{
    const QString skeleton = pageSkeleton();
    if (QPlainTextEdit *area = targetArea(target)) {
        QTextCursor top = area->textCursor();
        // Moving the caret to 0 also drops any selection, so insertAtSelection puts the skeleton
        // at the top instead of replacing selected text.
        top.setPosition(0);
        area->setTextCursor(top);
        insertAtSelection(area, skeleton);
    }
    return true;
}

bool HTMLBodyColourPicker(const QString &target)
{
    QColorDialog picker(Qt::black);
    picker.setObjectName(QStringLiteral("HTMLColourPicker"));
    picker.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelling the picker inserts nothing; after a choice the result is true even when the
    // target has no registered body.
    if (picker.exec() != QDialog::Accepted)
        return false;
    insertInto(target, colourCode(picker.selectedColor()));
    return true;
}

bool HTMLBodyImportFile(const QString &target)
{
    // Only the template dialog's target parents the file dialog to its own window; every other
    // target uses the main window. The parent may still be nullptr when that dialog is not
    // registered.
    QWidget *dialogParent = target == QLatin1String("WAddTemplate.TAMessageBodyHTML")
                                ? editorWindow(Editor::AddTemplate)
                                : App::MainWindow();
    const std::unique_ptr<QFileDialog> dialog =
        zelt::app::newFileDialog(dialogParent, zelt::app::FileChoice::OpenFile);
    dialog->setObjectName(QStringLiteral("HTMLImportFileDialog"));
    dialog->setDirectory(zelt::platform::desktopFolder());
    dialog->setNameFilter(FTHTML::All());
    dialog->setLabelText(QFileDialog::Accept, Say1::OpenFile());
    dialog->setLabelText(QFileDialog::Reject, Say1::Cancel());
    dialog->setWindowModality(dialogParent ? Qt::WindowModal : Qt::ApplicationModal);
    // An empty path means the dialog was cancelled; a path that refuseLiveFile turns down ends the
    // tool here too, with the body untouched.
    const QString path = zelt::app::chosenPath(*dialog);
    if (path.isEmpty() || zelt::app::refuseLiveFile(targetWindow(target), path))
        return true;

    // The whole file is read before anything is asked or changed.
    const HtmlFile file = readHtmlFile(path);
    if (!file.ok) {
        WGenericOneButtonDialogue::ShowMe(targetWindow(target), SayProject::HTMLFileNotImportedHeadline(),
                                          QDir::toNativeSeparators(path) + QLatin1Char('\n') + file.failure,
                                          Say1::Okay());
        return true;
    }
    // The body is looked up only after the file has been read, so an unregistered target ends here
    // with nothing changed.
    QPlainTextEdit *area = targetArea(target);
    if (!area)
        return true;
    if (area->document()->isEmpty()) {
        replaceAll(area, file.text);
        return true;
    }
    const QString answer = WGenericThreeButtonDialogue::ShowMe(
        targetWindow(target), SayProject::WindowConfirmReplaceHTMLFileHeadline(),
        SayProject::WindowConfirmReplaceHTMLFileMessage(), Say1::Replace(), Say1::Append(), Say1::Cancel());
    // "1" is Replace and "2" is Append; any other answer, Cancel included, leaves the body as it
    // was.
    if (answer == QLatin1String("1")) {
        replaceAll(area, file.text);
    } else if (answer == QLatin1String("2")) {
        QTextCursor end = area->textCursor();
        end.movePosition(QTextCursor::End);
        area->setTextCursor(end);
        // The caret moves to the end with no selection, and the leading line end makes the
        // imported text start on a line of its own.
        insertAtSelection(area, QStringLiteral("\n") + file.text);
    }
    return true;
}

void HTMLOptionsController(const QString &panel, bool enabled)
{
    const std::optional<Editor> editor = editorOfPanel(panel);
    if (!editor)
        return;
    // Each stem is looked up under the editor's window; a control that is missing, or a window
    // that is not registered, is skipped.
    for (const QString &stem : toolControlStems()) {
        if (QWidget *control = toolControl(*editor, stem))
            control->setEnabled(enabled);
    }
}

} // namespace GlobalGUI

namespace zelt::ui::html {

void insertAtSelection(QPlainTextEdit *area, const QString &text)
{
    QTextCursor cursor = area->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    // The cursor is a copy, so it is set back to leave the caret just after the inserted text.
    area->setTextCursor(cursor);
}

} // namespace zelt::ui::html
