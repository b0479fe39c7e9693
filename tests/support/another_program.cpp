#include "another_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelt::test {

namespace {

// Starts the other program with the arguments and the key.
void startAnotherProgram(QProcess &reader, const QStringList &arguments, const QByteArray &key)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FOREIGN_READER_KEY"), QString::fromUtf8(key));
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(FOREIGN_DATABASE_READER), arguments);
}

// Runs the other program with the arguments; false with its complaint in *output when it failed.
bool runAnotherProgram(const QStringList &arguments, const QByteArray &key, QString *output)
{
    QProcess reader;
    startAnotherProgram(reader, arguments, key);
    if (!reader.waitForFinished(60000)) {
        *output = QStringLiteral("the other program did not finish");
        return false;
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        *output = QStringLiteral("the other program failed: ") +
                  QString::fromLocal8Bit(reader.readAllStandardError());
        return false;
    }
    *output = QString::fromLocal8Bit(reader.readAllStandardOutput()).trimmed();
    return true;
}

// The files that process pid holds open, as its descriptors name them (" (deleted)" after a deleted one).
QStringList openFiles(qint64 pid)
{
    QStringList files;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &descriptor :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(descriptor)).constData(),
                                          target, sizeof target);
        if (length > 0)
            files.append(QString::fromLocal8Bit(target, length));
    }
    return files;
}

// The database engine's lock bytes: the pending byte, the reserved byte and the 510 bytes every reader
// takes a shared lock on. A write lock on all of them is what a writer holds while it commits.
constexpr off_t kLockBytesStart = 0x40000000;
constexpr off_t kLockBytesLength = 512;

} // namespace

QString readByAnotherProgram(const QStringList &paths, const QByteArray &key)
{
    QString output;
    return runAnotherProgram(paths, key, &output) ? QString() : output;
}

QString askAnotherProgram(const QString &path, const QByteArray &key, const QString &query)
{
    QString output;
    runAnotherProgram({QStringLiteral("--query"), query, path}, key, &output);
    return output;
}

QString writeThenBeKilled(const QString &path, const QByteArray &key, const QStringList &statements)
{
    QProcess writer;
    startAnotherProgram(writer, QStringList{QStringLiteral("--write-then-killed"), path} + statements, key);
    if (!writer.waitForFinished(60000))
        return QStringLiteral("the other program did not finish");
    if (writer.exitStatus() != QProcess::CrashExit || writer.exitCode() != SIGKILL)
        return QStringLiteral("the other program was not killed at the end: ") +
               QString::fromLocal8Bit(writer.readAllStandardError());
    return {};
}

QStringList deletedFilesHeldOpen(pid_t pid, const QString &folder)
{
    QStringList held;
    for (const QString &file : openFiles(pid)) {
        if (file.startsWith(folder) && file.endsWith(QStringLiteral(" (deleted)")))
            held.append(file);
    }
    return held;
}

bool processHasOpen(qint64 pid, const QString &path)
{
    return openFiles(pid).contains(QFileInfo(path).canonicalFilePath());
}

bool holdsLock(pid_t pid, const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    const QString inode = QStringLiteral(":%1").arg(status.st_ino);
    const QString owner = QString::number(pid);
    // The kernel hands out its list of locks in pieces; when other processes take or drop locks between two
    // pieces, a line can be passed over in one reading. A lock held is in the list every time, so a few
    // readings find it.
    constexpr int kReadings = 5;
    for (int reading = 0; reading < kReadings; ++reading) {
        // Lines of /proc/locks: "1: POSIX  ADVISORY  READ 4711 08:01:123456 1073741826 1073742335".
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
            // A lock another process waits for is listed with "->" in front of its fields.
            const qsizetype at = fields.value(1) == QStringLiteral("->") ? 2 : 1;
            if (fields.size() >= at + 5 && fields.at(at + 3) == owner && fields.at(at + 4).endsWith(inode))
                return true;
        }
    }
    return false;
}

HeldConnections::HeldConnections(const QStringList &paths, const QByteArray &key, Transaction transaction)
    : m_process(std::make_unique<QProcess>())
{
    const QString mode = transaction == ReadTransaction    ? QStringLiteral("--hold-read")
                         : transaction == WriteTransaction ? QStringLiteral("--hold-write")
                                                           : QStringLiteral("--hold");
    startAnotherProgram(*m_process, QStringList{mode} + paths, key);
    QByteArray answer;
    while (!answer.contains('\n') && m_process->waitForReadyRead(60000))
        answer += m_process->readAllStandardOutput();
    m_held = answer.trimmed() == "held";
}

HeldConnections::~HeldConnections()
{
    release();
}

void HeldConnections::release()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        m_process->waitForFinished(60000);
    }
    m_held = false;
}

HeldDatabaseLock::HeldDatabaseLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    int release[2];
    // Programs this process starts later must not keep the pipes open.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only system calls from here: the parent's other threads are gone in this process.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(name.constData(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kLockBytesStart;
        lock.l_len = kLockBytesLength;
        const char taken = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
        (void)!::write(ready[1], &taken, 1);
        char byte;
        while (::read(release[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char taken = '0';
    m_held = m_pid > 0 && ::read(ready[0], &taken, 1) == 1 && taken == '1';
    ::close(ready[0]);
}

HeldDatabaseLock::~HeldDatabaseLock()
{
    release();
}

void HeldDatabaseLock::release()
{
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
    if (m_pid > 0)
        ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    m_held = false;
}

} // namespace zelt::test
