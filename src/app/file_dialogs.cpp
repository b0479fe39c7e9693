#include "app/file_dialogs.h"

#include "app/generic_dialogues.h"
#include "storage/live_files.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QPointer>

namespace zelt::app {

namespace {

// Types and icons from a file's name and its kind alone. Folders, drives and anything that is no file
// keep Qt's texts, which come from stat() too; a file's type is what its name's extension says.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = m_types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase m_types;
};

// One provider for every dialog, kept for the whole run (a dialog's model holds it without owning it).
NameOnlyIconProvider &nameOnlyIconProvider()
{
    static auto *provider = new NameOnlyIconProvider;
    return *provider;
}

// Watches the whole application for file dialogs, also those that Qt's own dialogs make where the
// program cannot reach them, like the file dialog behind the print dialog's "..." button.
class FileDialogWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A file dialog makes its model first and its widgets after it, in its constructor and before it
        // sets its folder and selection: from its first widget on the model is whole (a child is
        // announced while it is still being made, so the model is never taken at its own announcement).
        // A dialog's model names a file's type when it first meets the file, on the event loop for the
        // files of a listing its gatherer thread hands over.
        if (event->type() == QEvent::ChildAdded) {
            if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
                for (QFileSystemModel *model :
                     dialog->findChildren<QFileSystemModel *>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (model->iconProvider() != &nameOnlyIconProvider())
                        model->setIconProvider(&nameOnlyIconProvider());
                }
            }
        }
        return false;
    }
};

} // namespace

void watchFileDialogs()
{
    static QPointer<FileDialogWatch> watch;
    if (watch || !qApp)
        return;
    // A platform's dialog runs inside this process and names types its own way, reading the files.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    watch = new FileDialogWatch(qApp);
    qApp->installEventFilter(watch);
}

std::unique_ptr<QFileDialog> newFileDialog(QWidget *parent, FileChoice choice, const QString &title)
{
    // The constructor shows the working or the last visited folder, but a dialog names its files' types
    // only when the event loop hands it that folder's listing: the provider is in place before then.
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    // Before the provider: where the platform offers a dialog of its own, this makes the widgets and
    // with them the model the provider belongs to. Where watchFileDialogs() runs, the model has the
    // provider already; the dialog's own setter also shows it in the side bar.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&nameOnlyIconProvider());
    switch (choice) {
    case FileChoice::OpenFile:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileChoice::SaveFile:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    case FileChoice::AppendToFile:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case FileChoice::Folder:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    return dialog;
}

QString chosenPath(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool refuseLiveFile(QWidget *parent, const QString &path)
{
    const QString live = storage::liveFileOfChoice(QStringLiteral("ChosenFile"), path);
    if (live.isEmpty())
        return false;
    WGenericOneButtonDialogue::ShowMe(parent, SayProject::WindowNotificationFileInUseHeadline(),
                                      texts::fileInUseMessage(live), Say1::Okay());
    return true;
}

} // namespace zelt::app
