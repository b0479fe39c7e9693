#include "platform/attachment_volume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zelt::platform {

namespace {

constexpr qsizetype kCopyBufferSize = 64 * 1024;

struct WriteArchiveDeleter
{
    void operator()(archive *a) const { archive_write_free(a); }
};
struct ReadArchiveDeleter
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct EntryDeleter
{
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};
using WriteArchive = std::unique_ptr<archive, WriteArchiveDeleter>;
using ReadArchive = std::unique_ptr<archive, ReadArchiveDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

// Closes a descriptor on every way out.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now and says whether the close went well (it reports delayed write errors).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// libarchive converts names through the thread's character set, and under the C
// locale a name like "Grüße.pdf" cannot be converted at all (the pax writer of
// 3.6 even crashes on it). Volume names are UTF-8 whatever the user's locale, so
// packing and unpacking run with a UTF-8 character set on this thread only.
class Utf8CharsetScope
{
public:
    Utf8CharsetScope()
    {
        for (const char *name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            m_locale = ::newlocale(LC_CTYPE_MASK, name, locale_t(nullptr));
            if (m_locale)
                break;
        }
        if (m_locale)
            m_previous = ::uselocale(m_locale);
    }
    ~Utf8CharsetScope()
    {
        if (m_locale) {
            ::uselocale(m_previous);
            ::freelocale(m_locale);
        }
    }
    Utf8CharsetScope(const Utf8CharsetScope &) = delete;
    Utf8CharsetScope &operator=(const Utf8CharsetScope &) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString archiveError(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

la_ssize_t appendToByteArray(archive *, void *clientData, const void *buffer, size_t length)
{
    static_cast<QByteArray *>(clientData)->append(static_cast<const char *>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// One file of the folder into the open archive. The file is opened before its kind
// is trusted, so a file swapped for a link or a pipe after the listing is skipped.
// skipped tells the caller that the name turned out not to be a regular file.
bool packOneFile(archive *a, int folderFd, const QString &name, bool &skipped, QString *error)
{
    skipped = false;
    const QByteArray localName = QFile::encodeName(name);
    FileDescriptor fd(
        ::openat(folderFd, localName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) {
        if (errno == ELOOP) {
            skipped = true;
            return true;
        }
        setError(error, QStringLiteral("cannot open %1: %2").arg(name, systemError(errno)));
        return false;
    }
    struct stat status
    {
    };
    if (::fstat(fd.get(), &status) != 0) {
        setError(error, QStringLiteral("cannot read the state of %1: %2").arg(name, systemError(errno)));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        skipped = true;
        return true;
    }

    Entry entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
    // Without a UTF-8 character set the name has no local form, and the writer cannot cope with that.
    if (!archive_entry_pathname(entry.get())) {
        setError(
            error,
            QStringLiteral("cannot pack %1: the name has no form in this system's character set").arg(name));
        return false;
    }
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), status.st_size);
    // Whole seconds keep the header free of a pax time record.
    archive_entry_set_mtime(entry.get(), status.st_mtime, 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) {
        setError(error, QStringLiteral("cannot add %1 to the volume: %2").arg(name, archiveError(a)));
        return false;
    }

    QByteArray buffer(kCopyBufferSize, Qt::Uninitialized);
    qint64 remaining = status.st_size;
    while (remaining > 0) {
        const ssize_t got =
            ::read(fd.get(), buffer.data(), size_t(std::min<qint64>(remaining, buffer.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            setError(error, QStringLiteral("cannot read %1: %2").arg(name, systemError(errno)));
            return false;
        }
        if (got == 0) {
            // The header already promised st_size bytes.
            setError(error, QStringLiteral("%1 became shorter while it was packed").arg(name));
            return false;
        }
        if (archive_write_data(a, buffer.constData(), size_t(got)) != got) {
            setError(error, QStringLiteral("cannot add %1 to the volume: %2").arg(name, archiveError(a)));
            return false;
        }
        remaining -= got;
    }
    if (archive_write_finish_entry(a) != ARCHIVE_OK) {
        setError(error, QStringLiteral("cannot add %1 to the volume: %2").arg(name, archiveError(a)));
        return false;
    }
    return true;
}

// Why an entry of this kind is not written, or an empty text for a regular file.
QString entryKindProblem(archive_entry *entry)
{
    // A hard link shows as a regular file that names another entry.
    if (archive_entry_hardlink(entry))
        return QStringLiteral("hard links are not unpacked");
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        break;
    case AE_IFLNK:
        return QStringLiteral("symbolic links are not unpacked");
    case AE_IFDIR:
        return QStringLiteral("folders are not unpacked");
    case AE_IFCHR:
    case AE_IFBLK:
        return QStringLiteral("devices are not unpacked");
    case AE_IFIFO:
        return QStringLiteral("named pipes are not unpacked");
    case AE_IFSOCK:
        return QStringLiteral("sockets are not unpacked");
    default:
        return QStringLiteral("entries of unknown kind are not unpacked");
    }
    // Holes would let a few bytes of volume expand into any amount of disk.
    if (archive_entry_sparse_count(entry) > 0)
        return QStringLiteral("sparse files are not unpacked");
    return QString();
}

} // namespace

QString volumeNameProblem(const QByteArray &name)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name == "." || name == "..")
        return QStringLiteral("the name is \"%1\"").arg(QString::fromLatin1(name));
    if (name.contains('/'))
        return QStringLiteral("the name contains \"/\"");
    if (name.contains('\\'))
        return QStringLiteral("the name contains \"\\\"");
    if (name.contains('\0'))
        return QStringLiteral("the name contains a NUL character");
    const QString decoded = QString::fromUtf8(name);
    if (decoded.toUtf8() != name)
        return QStringLiteral("the name is not valid UTF-8");
    for (const QChar c : decoded) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("the name contains a control character");
    }
    return QString();
}

QFileInfoList attachmentFiles(const QString &folder)
{
    QFileInfoList files;
    const QFileInfoList listing =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : listing) {
        if (info.isFile() && !info.isSymLink())
            files.append(info);
    }
    return files;
}

bool packFolder(const QString &folder, QByteArray &volume, QString *error)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        setError(error, QStringLiteral("cannot pack %1: no such folder").arg(folder));
        return false;
    }

    // Links are left out here already; the final word on each name is fstat's in packOneFile.
    QStringList names;
    for (const QFileInfo &info : attachmentFiles(folder))
        names << info.fileName();
    // Plain UTF-16 order, not the locale's, so the same files always give the same bytes.
    std::sort(names.begin(), names.end());

    for (const QString &name : std::as_const(names)) {
        const QString problem = volumeNameProblem(name.toUtf8());
        if (!problem.isEmpty()) {
            setError(error, QStringLiteral("cannot pack %1: %2").arg(name, problem));
            return false;
        }
    }

    FileDescriptor folderFd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isOpen()) {
        setError(error, QStringLiteral("cannot open folder %1: %2").arg(folder, systemError(errno)));
        return false;
    }

    const Utf8CharsetScope utf8;
    QByteArray bytes;
    WriteArchive a(archive_write_new());
    if (!a || archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
        archive_write_open2(a.get(), &bytes, nullptr, appendToByteArray, nullptr, nullptr) != ARCHIVE_OK) {
        setError(error,
                 QStringLiteral("cannot start a volume: %1").arg(a ? archiveError(a.get()) : QString()));
        return false;
    }

    int packed = 0;
    for (const QString &name : std::as_const(names)) {
        bool skipped = false;
        if (!packOneFile(a.get(), folderFd.get(), name, skipped, error))
            return false;
        if (!skipped)
            ++packed;
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        setError(error, QStringLiteral("cannot finish the volume: %1").arg(archiveError(a.get())));
        return false;
    }
    volume = packed > 0 ? bytes : kEmptyVolume;
    return true;
}

bool unpackVolume(const QByteArray &volume, const QString &targetFolder, UnpackReport &report, QString *error)
{
    report = UnpackReport();
    if (volume.isEmpty() || volume == kEmptyVolume)
        return true;

    FileDescriptor folderFd(
        ::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isOpen()) {
        setError(error, QStringLiteral("cannot open folder %1: %2").arg(targetFolder, systemError(errno)));
        return false;
    }

    const Utf8CharsetScope utf8;
    ReadArchive a(archive_read_new());
    // Tar only (ustar, pax, GNU): no compression filters, no other formats.
    if (!a || archive_read_support_format_tar(a.get()) != ARCHIVE_OK ||
        archive_read_open_memory(a.get(), volume.constData(), size_t(volume.size())) != ARCHIVE_OK) {
        setError(error,
                 QStringLiteral("the volume is not readable: %1").arg(a ? archiveError(a.get()) : QString()));
        return false;
    }

    // Every file written so far, so that a failure leaves the folder as it was.
    QList<QByteArray> written;
    const auto fail = [&](const QString &reason) {
        for (const QByteArray &name : std::as_const(written))
            ::unlinkat(folderFd.get(), name.constData(), 0);
        report.extracted.clear();
        setError(error, reason);
        return false;
    };

    QByteArray buffer(kCopyBufferSize, Qt::Uninitialized);
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // A warning (such as a name the C locale cannot show) leaves the entry usable.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return fail(QStringLiteral("the volume is damaged: %1").arg(archiveError(a.get())));

        const char *utf8Name = archive_entry_pathname_utf8(entry);
        if (!utf8Name)
            utf8Name = archive_entry_pathname(entry);
        const QByteArray name = utf8Name ? QByteArray(utf8Name) : QByteArray();
        const QString shownName = QString::fromUtf8(name);

        QString problem = entryKindProblem(entry);
        if (problem.isEmpty())
            problem = volumeNameProblem(name);
        if (!problem.isEmpty()) {
            report.refused.append({shownName, problem});
            continue;
        }

        // Relative to the folder's descriptor, with a checked base name: the entry
        // cannot leave the folder, and O_EXCL never follows or reuses what is there.
        FileDescriptor fd(::openat(folderFd.get(), name.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd.isOpen()) {
            const int code = errno;
            report.refused.append(
                {shownName, code == EEXIST
                                ? QStringLiteral("a file of that name exists already")
                                : QStringLiteral("cannot create the file: %1").arg(systemError(code))});
            continue;
        }
        written.append(name);

        for (;;) {
            const la_ssize_t got = archive_read_data(a.get(), buffer.data(), size_t(buffer.size()));
            if (got == 0)
                break;
            if (got < 0)
                return fail(
                    QStringLiteral("the volume is damaged at %1: %2").arg(shownName, archiveError(a.get())));
            if (!writeAll(fd.get(), buffer.constData(), got))
                return fail(QStringLiteral("cannot write %1: %2").arg(shownName, systemError(errno)));
        }
        if (!fd.close())
            return fail(QStringLiteral("cannot write %1: %2").arg(shownName, systemError(errno)));
        report.extracted.append(shownName);
    }
    return true;
}

} // namespace zelt::platform
