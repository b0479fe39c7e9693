#include "app/file_dialogs.h"

#include "app/generic_dialogues.h"
#include "platform/log.h"
#include "storage/live_files.h"
#include "texts/composition.h"
#include "texts/say1.h"
#include "texts/say_project.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QShortcut>
#include <QStyledItemDelegate>

#include <algorithm>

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

// One provider for every model, kept for the whole run (a model holds it without owning it).
NameOnlyIconProvider &nameOnlyIconProvider()
{
    static auto *provider = new NameOnlyIconProvider;
    return *provider;
}

// Gives model the name-only types, unless it has them already.
void nameTypesOnly(QFileSystemModel &model)
{
    if (model.iconProvider() != &nameOnlyIconProvider())
        model.setIconProvider(&nameOnlyIconProvider());
}

// The plain one-button notice that live is in use, over parent (application-modal without one).
void showInUse(QWidget *parent, const QString &live)
{
    WGenericOneButtonDialogue::ShowMe(parent, SayProject::WindowNotificationFileInUseHeadline(),
                                      texts::fileInUseMessage(live), Say1::Okay());
}

// A deletion, renaming or move in a file dialog that was refused: the notice that tells the owner what
// was refused and why.
struct Refusal
{
    QString headline;
    QString message;

    bool refused() const { return !message.isEmpty(); }
    void show(QWidget *parent) const
    {
        WGenericOneButtonDialogue::ShowMe(parent, headline, message, Say1::Okay());
    }
};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The refusal of deleting, renaming or moving path when that takes one of the program's own files along
// (storage::liveFileWithin): the file itself, or a folder holding one. A warning in the log tells it.
Refusal changeRefusal(const QString &path)
{
    const QString live = storage::liveFileWithin(path);
    if (live.isEmpty())
        return {};
    const bool itself = storage::liveFileAt(path) == live;
    MyLog::AddEntry(QStringLiteral("Warning"),
                    QStringLiteral("FileDialog.Change: ") + path +
                        (itself ? QStringLiteral(" is the program's own file ") + live
                                : QStringLiteral(" is a folder holding the program's own file ") + live) +
                        QStringLiteral("; it was neither deleted, renamed nor moved."),
                    false);
    if (itself)
        return {SayProject::WindowNotificationFileInUseHeadline(),
                SayProject::WindowNotificationFileChangeRefusedMessage().arg(shown(live))};
    return {SayProject::WindowNotificationFolderInUseHeadline(),
            SayProject::WindowNotificationFolderChangeRefusedMessage().arg(shown(path), shown(live))};
}

// The refusal of giving a file in folder the name name when that makes it one of the program's own files
// (storage::liveFileAt). A warning in the log tells it.
Refusal nameRefusal(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QString live = storage::liveFileAt(path);
    if (live.isEmpty())
        return {};
    MyLog::AddEntry(QStringLiteral("Warning"),
                    QStringLiteral("FileDialog.NewName: no file may be given the name ") + path +
                        QStringLiteral(", the program's own file ") + live +
                        QStringLiteral("; nothing has been renamed or moved."),
                    false);
    return {SayProject::WindowNotificationFileInUseHeadline(),
            SayProject::WindowNotificationFileNameInUseMessage().arg(shown(live))};
}

// After a refused renaming the dialog holds no choice: neither the file being renamed nor a typed name
// is chosen, so that whatever ended the editing (a key, a click on the dialog's own button) or comes
// next accepts nothing until the owner chooses again.
void chooseNothing(QWidget *inDialog)
{
    auto *dialog = qobject_cast<QFileDialog *>(inDialog ? inDialog->window() : nullptr);
    if (!dialog)
        return;
    const auto clearSelection = [dialog] {
        for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
            if (view->selectionModel())
                view->selectionModel()->clearSelection();
        }
    };
    // The dialog writes the names of the selected files into its name field, and selects what the name
    // field names (for an empty one, the folder shown): the selection goes before and after the name.
    clearSelection();
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->clear();
    clearSelection();
}

// Shows refusal over the file dialog that inWidget lies in once the event loop is back, for a refusal inside
// a view's editing, which must not run a dialog of its own in its midst; the dialog accepts nothing until
// the owner has answered it. Defined with the dialog's guard below.
void refuseLater(QWidget *inDialog, const Refusal &refusal);

// A file dialog's in-place editing of a name in one of its views (its "Rename", its key for editing, a
// new folder's name): no editor opens on a file that takes one of the program's own along, and no name
// is given that is one of them; a refusal leaves nothing chosen. Every editing of the view goes through
// here, whatever starts it. Each view has a guard of its own: a delegate shared between views hands
// either view the other's editor.
//
// It also knows whether a name is being edited, from the moment an editor opens until the view closes
// it, whatever the view's own state says: a view forgets that it is editing whenever its model removes a
// row (another program's file going from the folder shown, a database's journal the program ends), and
// then the key that ends the editing goes on to the view as if it chose the file being renamed.
class RenameGuard : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editing() const
    {
        return std::any_of(m_editors.cbegin(), m_editors.cend(),
                           [](const QPointer<QWidget> &editor) { return !editor.isNull(); });
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        const Refusal refusal = changeRefusal(index.data(QFileSystemModel::FilePathRole).toString());
        if (refusal.refused()) {
            chooseNothing(parent);
            refuseLater(parent, refusal);
            return nullptr;
        }
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editors.removeAll(nullptr);
        if (editor)
            m_editors.append(editor);
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        m_editors.removeAll(editor);
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        const QString newName = editor->property(editor->metaObject()->userProperty().name()).toString();
        if (newName != index.data(Qt::EditRole).toString()) {
            Refusal refusal = changeRefusal(path);
            if (!refusal.refused())
                refusal = nameRefusal(QFileInfo(path).absolutePath(), newName);
            if (refusal.refused()) {
                chooseNothing(editor);
                refuseLater(editor, refusal);
                return;
            }
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // The editors it made that the view has not closed yet (the view deletes them later).
    mutable QList<QPointer<QWidget>> m_editors;
};

// Whether view shows model, itself or through proxies.
bool shows(const QAbstractItemView &view, const QFileSystemModel &model)
{
    const QAbstractItemModel *shown = view.model();
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(shown))
        shown = proxy->sourceModel();
    return shown == &model;
}

// Keeps a file dialog (Qt's own, made by the program or by Qt) from deleting, renaming or moving one of
// the program's own files, or a folder holding one: the attempt shows the notice that the file is in use
// and changes nothing. Other files are deleted, renamed and moved as before.
//
// Qt's dialog deletes the files selected in its views through one private slot, reached from its
// context menu's "Delete" and from the Delete key in either view; the guard takes those triggers over
// and hands a deletion that takes no live file along back to that slot. Renaming goes through the views'
// editing, which the dialog's item delegate decides; moving goes through a drop in a view.
//
// The dialog accepts through its own button box, the Return key in its name field and a view's
// activation of a file (a double click, the Return key in a view), which Qt's private slot turns into an
// accept or into entering a folder; the guard takes those over too. While a name is being edited in one
// of the views, and until the notice of a refusal made there has been answered, none of them does
// anything: the key or click that ends the editing reaches them before the editing is done, however
// quickly the program keeps up. Nor does the dialog accept one of the program's own files: the notice
// that it is in use comes instead, before any question whether to replace it.
//
// Where Qt's private slots are not there (another version of Qt) the dialog is made read-only: nothing
// can be deleted, renamed or moved in it then.
class LiveFileGuard : public QObject
{
public:
    // The guard's name among the dialog's children (a class without a meta-object of its own is not
    // told from other objects by its type).
    static constexpr char kName[] = "zelt_live_file_guard";

    LiveFileGuard(QFileDialog &dialog, const char *qtDeletion, const char *qtActivation)
        : QObject(&dialog), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kName));
        auto *model = dialog.findChild<QFileSystemModel *>(QString(), Qt::FindDirectChildrenOnly);
        if (!model) {
            dialog.setOption(QFileDialog::ReadOnly);
            return;
        }
        m_model = model;
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
            if (!shows(*view, *model))
                continue;
            view->viewport()->installEventFilter(this);
            // The views that edit names (the list and the detailed list; not a header or a completer's
            // list) each get a guard of their own.
            if (view->editTriggers() != QAbstractItemView::NoEditTriggers &&
                !qobject_cast<QHeaderView *>(view)) {
                auto *renaming = new RenameGuard(view);
                view->setItemDelegate(renaming);
                m_renaming.append(renaming);
            }
        }
        const bool deletion = takeOverDeletion(qtDeletion);
        if (!takeOverAccepting(qtActivation) || !deletion)
            dialog.setOption(QFileDialog::ReadOnly);
    }

    // The guard of the file dialog that inDialog lies in; none outside one.
    static LiveFileGuard *of(QWidget *inDialog)
    {
        auto *dialog = qobject_cast<QFileDialog *>(inDialog ? inDialog->window() : nullptr);
        if (!dialog)
            return nullptr;
        return static_cast<LiveFileGuard *>(
            dialog->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

    // Shows refusal once the event loop is back; until the owner has answered it the dialog accepts
    // nothing.
    void refuseLater(const Refusal &refusal)
    {
        ++m_unanswered;
        QMetaObject::invokeMethod(
            this,
            [this, refusal] {
                const QPointer<LiveFileGuard> self(this);
                refusal.show(&m_dialog);
                if (self)
                    --m_unanswered;
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Drop)
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        const Refusal refusal = dropRefusal(*drop, qobject_cast<QAbstractItemView *>(watched->parent()));
        if (!refusal.refused())
            return false;
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        refuseLater(refusal);
        return true;
    }

private:
    // The dialog's method of the given signature (one of Qt's private slots); invalid when it has none.
    QMetaMethod dialogMethod(const char *signature) const
    {
        const int index = m_dialog.metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature));
        return index < 0 ? QMetaMethod() : m_dialog.metaObject()->method(index);
    }

    // Moves every connection from a sender of type Sender, by signal, to the dialog's method over to taken;
    // false when the method is not there or no sender reaches it.
    template <typename Sender, typename Signal, typename Taken>
    bool takeOver(Signal signal, const QMetaMethod &method, Taken taken)
    {
        if (!method.isValid())
            return false;
        bool found = false;
        for (Sender *sender : m_dialog.findChildren<Sender *>()) {
            if (QObject::disconnect(sender, QMetaMethod::fromSignal(signal), &m_dialog, method)) {
                connect(sender, signal, this, taken);
                found = true;
            }
        }
        return found;
    }

    // Moves the dialog's ways to accept (its button box, its name field, its views' activation) to the
    // guard; false when one of them is not found.
    bool takeOverAccepting(const char *qtActivation)
    {
        m_qtActivation = dialogMethod(qtActivation);
        const QMetaMethod qtAccept = dialogMethod("accept()");
        const bool buttons =
            takeOver<QDialogButtonBox>(&QDialogButtonBox::accepted, qtAccept, &LiveFileGuard::accept);
        const bool name = takeOver<QLineEdit>(&QLineEdit::returnPressed, qtAccept, &LiveFileGuard::accept);
        const bool views = takeOver<QAbstractItemView>(&QAbstractItemView::activated, m_qtActivation,
                                                       &LiveFileGuard::activate);
        return buttons && name && views;
    }

    // Whether the dialog may act on what it holds now: no name is being edited in one of its views, and
    // no refusal made there waits for the owner's answer.
    bool free() const
    {
        return m_unanswered == 0 && std::none_of(m_renaming.cbegin(), m_renaming.cend(),
                                                 [](const QPointer<RenameGuard> &renaming) {
                                                     return renaming && renaming->editing();
                                                 });
    }

    // Whether one of paths is one of the program's own files: then the notice that it is in use is shown,
    // and the dialog stays as it is.
    bool refusesOwnFile(const QStringList &paths)
    {
        return std::any_of(paths.cbegin(), paths.cend(),
                           [this](const QString &path) { return refuseLiveFile(&m_dialog, path); });
    }

    void accept()
    {
        if (free() && !refusesOwnFile(m_dialog.selectedFiles()))
            static_cast<QDialog &>(m_dialog).accept(); // QFileDialog::accept(), public through QDialog
    }

    // A view's activation of index: Qt's own enters a folder or accepts a file.
    void activate(const QModelIndex &index)
    {
        if (!free())
            return;
        const QFileInfo file(index.data(QFileSystemModel::FilePathRole).toString());
        if (!file.isDir() && refusesOwnFile({file.absoluteFilePath()}))
            return;
        m_qtActivation.invoke(&m_dialog, Q_ARG(QModelIndex, index));
    }

    // Moves every trigger of Qt's deletion slot (its actions' and its shortcuts') to deleteSelection();
    // false when the slot is not there or nothing reaches it.
    bool takeOverDeletion(const char *qtDeletion)
    {
        m_qtDeletion = dialogMethod(qtDeletion);
        const bool actions =
            takeOver<QAction>(&QAction::triggered, m_qtDeletion, &LiveFileGuard::deleteSelection);
        const bool shortcuts =
            takeOver<QShortcut>(&QShortcut::activated, m_qtDeletion, &LiveFileGuard::deleteSelection);
        return actions || shortcuts;
    }

    // The paths of the files selected in the dialog's views, which Qt's deletion removes.
    QStringList selectedPaths() const
    {
        QStringList paths;
        for (QAbstractItemView *view : m_dialog.findChildren<QAbstractItemView *>()) {
            if (!m_model || !shows(*view, *m_model) || !view->selectionModel())
                continue;
            for (const QModelIndex &row : view->selectionModel()->selectedRows())
                paths.append(row.data(QFileSystemModel::FilePathRole).toString());
        }
        paths.removeDuplicates();
        return paths;
    }

    void deleteSelection()
    {
        for (const QString &path : selectedPaths()) {
            const Refusal refusal = changeRefusal(path);
            if (refusal.refused()) {
                refusal.show(&m_dialog);
                return;
            }
        }
        m_qtDeletion.invoke(&m_dialog);
    }

    // The refusal of a drop that would take one of the program's own files along (a dropped file or folder
    // holding one) or make one (a dropped file of a live file's name, in the folder under it or the view's
    // folder).
    Refusal dropRefusal(const QDropEvent &drop, const QAbstractItemView *view) const
    {
        QStringList folders;
        if (view) {
            const QModelIndex target = view->indexAt(drop.position().toPoint());
            if (QFileInfo(target.data(QFileSystemModel::FilePathRole).toString()).isDir())
                folders.append(target.data(QFileSystemModel::FilePathRole).toString());
            folders.append(view->rootIndex().data(QFileSystemModel::FilePathRole).toString());
        }
        for (const QUrl &url : drop.mimeData()->urls()) {
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            Refusal refusal = changeRefusal(path);
            for (const QString &folder : std::as_const(folders)) {
                if (!refusal.refused() && !folder.isEmpty())
                    refusal = nameRefusal(folder, QFileInfo(path).fileName());
            }
            if (refusal.refused())
                return refusal;
        }
        return {};
    }

    QFileDialog &m_dialog;
    QPointer<QFileSystemModel> m_model;
    QList<QPointer<RenameGuard>> m_renaming;
    QMetaMethod m_qtDeletion;
    QMetaMethod m_qtActivation;
    int m_unanswered = 0;
};

void refuseLater(QWidget *inDialog, const Refusal &refusal)
{
    if (LiveFileGuard *guard = LiveFileGuard::of(inDialog))
        guard->refuseLater(refusal);
}

// Watches the whole application for file system models and file dialogs, also those that Qt's own
// dialogs make where the program cannot reach them: the model behind the completer of the print dialog's
// output file field, the file dialog behind its "..." button.
class FileDialogWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    // Every object of the process passes through here, the HTML preview's web engine's own too, and
    // the engine builds its classes without type information: the sanitizer's vptr check cannot tell
    // such an object from a stray pointer and would end the program. The objects come from Qt, and
    // the only casts here are qobject_casts, so that check has nothing of ours to find in this filter.
    __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A model lists a folder on the event loop: its gatherer thread reads the folder and hands the
        // files over in a queued call to the model, which names each file's type as it takes them in. So
        // any event that reaches a model comes before it names a type, its first included.
        if (!watched->isWidgetType()) {
            if (auto *model = qobject_cast<QFileSystemModel *>(watched))
                nameTypesOnly(*model);
            return false;
        }
        // A file dialog makes its model first and its widgets after it, in its constructor and before it
        // sets its folder and selection, which names the types of the files it selects at once: from its
        // first widget on the model is whole (a child is announced while it is still being made, so the
        // model is never taken at its own announcement).
        if (event->type() == QEvent::ChildAdded) {
            if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
                for (QFileSystemModel *model :
                     dialog->findChildren<QFileSystemModel *>(QString(), Qt::FindDirectChildrenOnly))
                    nameTypesOnly(*model);
            }
        } else if (event->type() == QEvent::Show) {
            // Whole by then, and before the owner can act in it.
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                detail::guardLiveFiles(*dialog);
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

namespace detail {

void guardLiveFiles(QFileDialog &dialog, const char *qtDeletion, const char *qtActivation)
{
    if (!dialog.findChild<QObject *>(QLatin1String(LiveFileGuard::kName), Qt::FindDirectChildrenOnly))
        new LiveFileGuard(dialog, qtDeletion, qtActivation);
}

} // namespace detail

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
    detail::guardLiveFiles(*dialog);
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
    showInUse(parent, live);
    return true;
}

} // namespace zelt::app
