/*
 * Keeps a working folder of attachment files in step with the ListBox that shows them. An add
 * takes a chosen path through a series of refusals and an optional question about replacing a
 * file. It then copies the file into a temporary file inside the folder, renames that onto the
 * final name, and appends or rewrites the row. A removal deletes the file, then rebuilds the rows
 * without it. clear and loadTemplate change the folder and then rebuild the list from it. Every
 * instance shares one chooser function; while that function is empty, a file dialog is used.
 */
#include "ui/main/attachment_list.h"

#include "app/file_dialogs.h"
#include "app/generic_dialogues.h"
#include "platform/attachment_volume.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "storage/attachments.h"
#include "texts/say1.h"
#include "texts/say_project.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt::ui {

namespace {

const QString kRoutine = QStringLiteral("Attachments: ");

AttachmentFileChooser &chooser()
{
    // A function-local static shared by every AttachmentList. It stays empty until
    // setAttachmentFileChooser sets it.
    static AttachmentFileChooser instance;
    return instance;
}

QString chooseWithDialog(QWidget *parent)
{
    const std::unique_ptr<QFileDialog> dialog = app::newFileDialog(parent, app::FileChoice::OpenFile);
    dialog->setDirectory(zelt::platform::desktopFolder());
    // The dialog is window-modal when it has a parent and application-modal without one.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return app::chosenPath(*dialog);
}


bool sameName(const QString &a, const QString &b)
{
    // Letter case is ignored, so "Report.PDF" and "report.pdf" count as the same attachment.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Why a chosen file was not copied.
enum class CopyFailure { None, Gone, NotRegular, Failed };

// Copies source into a new file beside the folder's files (not yet under a name of the folder), so that
// nothing of the folder changes until the copy is whole. The source is opened before its kind is
// trusted, without waiting, so a file swapped for a pipe or a device after it was chosen is refused
// rather than read; a link is followed and its file's content copied. Null with *failure and *error set
// when it failed.
std::unique_ptr<QTemporaryFile> copyBeside(const QString &source, const QString &folder, CopyFailure *failure,
                                           QString *error)
{
    *failure = CopyFailure::Failed;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. The fstat below runs on this
    // same descriptor, so the kind it checks is the kind of the file that will be read.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before strerror or any other call can change it. Only ENOENT counts as
        // Gone; every other error stays Failed.
        const int problem = errno;
        if (problem == ENOENT)
            *failure = CopyFailure::Gone;
        *error = QString::fromLocal8Bit(std::strerror(problem));
        return nullptr;
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        *failure = CopyFailure::NotRegular;
        *error = QStringLiteral("not an ordinary file");
        return nullptr;
    }
    QFile in;
    // From here on the QFile owns the descriptor and closes it; the earlier returns close it
    // themselves.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = in.errorString();
        return nullptr;
    }
    // QTemporaryFile fills in the XXXXXX. On every null return below, the unique_ptr destroys the
    // file object, and its auto-removal deletes the partial copy.
    auto copy = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.adding-XXXXXX"));
    if (!copy->open()) {
        *error = copy->errorString();
        return nullptr;
    }
    QByteArray chunk;
    // Reads in 1 MiB chunks. An empty read ends the loop both at the end of the file and on an
    // error; the check of in.error() after the loop tells the two apart.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (copy->write(chunk) != chunk.size()) {
            *error = copy->errorString();
            return nullptr;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        *error = in.errorString();
        return nullptr;
    }
    // Flushing makes write errors show up here, before the caller renames the copy into place.
    if (!copy->flush()) {
        *error = copy->errorString();
        return nullptr;
    }
    // The file is closed but stays on disk until the unique_ptr is destroyed, unless
    // setAutoRemove(false) is called first.
    copy->close();
    *failure = CopyFailure::None;
    return copy;
}

} // namespace

QString attachmentSizeText(qint64 bytes)
{
    // For example, 1572864 bytes / 1024 / 1024 = 1.5, which is written as "1.50".
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', 2);
}

QList<RecordListModel::Cell> attachmentRow(qint64 bytes, const QString &name)
{
    const QString text = attachmentSizeText(bytes) + QStringLiteral(" MB | ") + name;
    return {RecordListModel::Cell{text, name, text}};
}

void fillAttachmentList(ListBox &list, const QString &folder)
{
    const QFileInfoList files = platform::attachmentFiles(folder);
    QList<QList<RecordListModel::Cell>> rows;
    rows.reserve(files.size());
    for (const QFileInfo &file : files)
        rows.append(attachmentRow(file.size(), file.fileName()));
    // The rows are handed over in one call, so the model never holds a mix of old and new rows.
    list.records()->setRows(std::move(rows));
}

void setAttachmentFileChooser(AttachmentFileChooser chooserFunction)
{
    chooser() = std::move(chooserFunction);
}

AttachmentList::AttachmentList(ListBox *list, QString folder, QWidget *parent)
    : m_list(list), m_folder(std::move(folder)), m_parent(parent)
{
}

int AttachmentList::rowOf(const QString &name) const
{
    // m_list is a QPointer, so it becomes null once the list widget is destroyed.
    if (!m_list)
        return -1;
    const RecordListModel *records = m_list->records();
    for (int row = 0; row < records->rowCount(); ++row)
        if (records->tag(row, 0).toString() == name)
            return row;
    return -1;
}

void AttachmentList::notice(const QString &message) const
{
    WGenericOneButtonDialogue::ShowMe(m_parent, SayProject::WindowImportantInformationHeadline(), message,
                                      Say1::Okay());
}

AttachmentList::Change AttachmentList::add()
{
    const AttachmentFileChooser &chosen = chooser();
    // An empty chooser function falls back to the dialog. An empty path means the choice was
    // cancelled, and nothing happens.
    const QString path = chosen ? chosen(m_parent) : chooseWithDialog(m_parent);
    return path.isEmpty() ? Change::None : addFile(path);
}

AttachmentList::Change AttachmentList::addFile(const QString &path)
{
    if (app::refuseLiveFile(m_parent, path))
        return Change::Refused;
    const QFileInfo source(path);
    if (!source.exists()) {
        notice(SayProject::WindowNotificationAttachmentGone());
        return Change::Refused;
    }
    if (source.isDir()) {
        notice(SayProject::WindowNotificationNoFolderUploads());
        return Change::Refused;
    }
    if (!source.isFile()) {
        notice(SayProject::WindowNotificationAttachmentNotRegular());
        return Change::Refused;
    }
    const QString name = source.fileName();
    if (!platform::volumeNameProblem(name.toUtf8()).isEmpty()) {
        notice(SayProject::WindowNotificationAttachmentNameRefused());
        return Change::Refused;
    }
    // A staged file chosen again is already what it would be replaced with.
    if (QFileInfo(source.absolutePath()).canonicalFilePath() == QFileInfo(m_folder).canonicalFilePath())
        return Change::None;

    // The staged file keeps the spelling it has on disk, so the removal and rowOf use that
    // spelling. The new file takes the chosen name. For example, staged "Report.pdf" and chosen
    // "report.PDF" remove Report.pdf, rename the copy to report.PDF, and rewrite Report.pdf's row.
    QString staged;
    for (const QFileInfo &file : platform::attachmentFiles(m_folder)) {
        if (sameName(file.fileName(), name)) {
            staged = file.fileName();
            break;
        }
    }
    // The dialogue returns the number of the pressed button as text; "2" is the Cancel button,
    // which ends the add as Kept.
    if (!staged.isEmpty() &&
        WGenericTwoButtonDialogue::ShowMe(m_parent, SayProject::WindowConfirmReplaceAttachmentHeadline(),
                                          SayProject::WindowConfirmReplaceAttachmentMessage(),
                                          SayProject::ButtonConfirmProceed(), Say1::Cancel()) == QLatin1String("2"))
        return Change::Kept;

    QString error;
    // A folder that cannot be created shows up a line later as a failed copy, because copyBeside
    // cannot open its temporary file there.
    platform::ensureFolder(m_folder, &error);
    CopyFailure failure = CopyFailure::None;
    std::unique_ptr<QTemporaryFile> copy = copyBeside(path, m_folder, &failure, &error);
    const QString target = m_folder + QLatin1Char('/') + name;
    // The former file is deleted only once the copy is complete. If that deletion fails, resetting
    // the copy deletes the temporary file, and the former file stays.
    if (copy && !staged.isEmpty() && !QFile::remove(m_folder + QLatin1Char('/') + staged)) {
        error = QStringLiteral("the former file could not be deleted");
        copy.reset();
    }
    if (copy && !copy->rename(target)) {
        error = copy->errorString();
        copy.reset();
        // The former file may be gone already: the list shows what the folder holds.
        if (!staged.isEmpty())
            refill();
    }
    if (!copy) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        kRoutine + QStringLiteral("\"") + path + QStringLiteral("\" could not be added: ") + error,
                        true);
        // A failure after the copy (the deletion or the rename) leaves failure at None, so the
        // notice is the general copy-failed one.
        notice(failure == CopyFailure::Gone         ? SayProject::WindowNotificationAttachmentGone()
               : failure == CopyFailure::NotRegular ? SayProject::WindowNotificationAttachmentNotRegular()
                                                    : SayProject::WindowNotificationAttachmentCopyFailed());
        return Change::Refused;
    }
    // Without this, destroying copy would delete the file that now sits under its final name.
    copy->setAutoRemove(false);
    if (!m_list)
        return staged.isEmpty() ? Change::Added : Change::Replaced;
    // The size is read from the file in place, after the rename.
    const QList<RecordListModel::Cell> row = attachmentRow(QFileInfo(target).size(), name);
    // rowOf looks up the staged spelling; when no row is found, the new row is appended.
    const int existing = staged.isEmpty() ? -1 : rowOf(staged);
    if (existing >= 0)
        m_list->records()->setRow(existing, row);
    else
        m_list->records()->appendRow(row);
    return staged.isEmpty() ? Change::Added : Change::Replaced;
}

bool AttachmentList::hasSelection() const
{
    return m_list && m_list->selectedRow() >= 0;
}

bool AttachmentList::removeSelected()
{
    if (!hasSelection())
        return false;
    // The selected view row is turned into the model row that tag and row read.
    const int row = m_list->modelRow(m_list->selectedRow());
    // Only "1", the delete button, goes on; any other answer keeps the file.
    if (WGenericTwoButtonDialogue::ShowMe(m_parent, SayProject::WindowConfirmDeleteFileHeadline(),
                                          SayProject::WindowConfirmDeleteFileMessage(),
                                          SayProject::ButtonConfirmDeleteFile(), Say1::Cancel()) != QLatin1String("1"))
        return false;
    // The list may have been destroyed while the question was open.
    if (!m_list)
        return false;
    const QString name = m_list->records()->tag(row, 0).toString();
    QFile file(m_folder + QLatin1Char('/') + name);
    // A file that is already gone counts as deleted, and its row is removed.
    if (file.exists() && !file.remove()) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        kRoutine + QStringLiteral("\"") + name + QStringLiteral("\" could not be deleted: ") +
                            file.errorString(),
                        true);
        return false;
    }
    QList<QList<RecordListModel::Cell>> rows;
    for (int i = 0; i < m_list->records()->rowCount(); ++i)
        if (i != row)
            rows.append(m_list->records()->row(i));
    m_list->records()->setRows(std::move(rows));
    return true;
}

void AttachmentList::clear()
{
    // The results of the removals are not checked; refill then shows whatever files remain.
    for (const QFileInfo &file : platform::attachmentFiles(m_folder))
        QFile::remove(file.absoluteFilePath());
    refill();
}

void AttachmentList::refill()
{
    if (m_list)
        fillAttachmentList(*m_list, m_folder);
}

std::optional<storage::contents::MailingTexts> AttachmentList::loadTemplate(sql::Connection &templates,
                                                                            const QString &label, QString *error)
{
    QString problem;
    // *error is set only when the caller passed a pointer.
    const auto fail = [&](const QString &why) -> std::optional<storage::contents::MailingTexts> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    storage::contents::RecordRead read =
        storage::contents::readRecord(templates, storage::contents::RecordPage::Templates, label);
    if (!read.ok)
        return fail(read.error);
    // A missing row fails with the empty text, which keeps it apart from a failed read, which
    // carries read.error.
    if (!read.found())
        return fail({});

    if (!platform::ensureFolder(platform::temporaryFolder(), &problem))
        return fail(problem);
    // The scratch folder and its contents are removed when scratch goes out of scope.
    QTemporaryDir scratch(platform::temporaryFolder() + QStringLiteral("/TemplateXXXXXX"));
    if (!scratch.isValid())
        return fail(scratch.errorString());
    platform::UnpackReport report;
    // The attachments are unpacked into the scratch folder before the working folder is touched,
    // so a failure here leaves the folder and the list as they were.
    if (!storage::unpackAttachments(read.row.value(QStringLiteral("Attachments")), scratch.path(), report,
                                    &problem))
        return fail(problem.isEmpty() ? QStringLiteral("the stored attachments are damaged") : problem);
    // Entries left out by the unpacking are logged as warnings; the user gets no notice of them.
    for (const platform::RefusedEntry &entry : report.refused)
        MyLog::AddEntry(QStringLiteral("Warning"),
                        kRoutine + QStringLiteral("An attachment of the template \"") + label +
                            QStringLiteral("\" was left out (\"") + entry.name + QStringLiteral("\": ") +
                            entry.reason + QStringLiteral(")."),
                        false);

    // Both worked: now the working folder takes the template's files.
    for (const QFileInfo &file : platform::attachmentFiles(m_folder))
        QFile::remove(file.absoluteFilePath());
    platform::ensureFolder(m_folder);
    // Each file is moved by a rename, and copied when the rename fails. A file that can be neither
    // moved nor copied is logged, and the load goes on.
    for (const QFileInfo &file : platform::attachmentFiles(scratch.path())) {
        const QString target = m_folder + QLatin1Char('/') + file.fileName();
        if (!QFile::rename(file.absoluteFilePath(), target) && !QFile::copy(file.absoluteFilePath(), target))
            MyLog::AddEntry(QStringLiteral("Error"),
                            kRoutine + QStringLiteral("The attachment \"") + file.fileName() +
                                QStringLiteral("\" of the template \"") + label +
                                QStringLiteral("\" could not be put in place."),
                            true);
    }
    // The list is rebuilt from the folder, so it shows only the files that were actually put in
    // place.
    refill();
    if (error)
        error->clear();
    // The texts come from the row's Subject, MessageBodyText and MessageBodyHTML columns, in that
    // order.
    return storage::contents::MailingTexts{read.row.value(QStringLiteral("Subject")).toString(),
                                           read.row.value(QStringLiteral("MessageBodyText")).toString(),
                                           read.row.value(QStringLiteral("MessageBodyHTML")).toString()};
}

} // namespace zelt::ui
