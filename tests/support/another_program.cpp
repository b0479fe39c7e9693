#include "another_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

namespace zelt::test {

namespace {

// Runs the other program with the arguments; false with its complaint in *output when it failed.
bool runAnotherProgram(const QStringList &arguments, const QByteArray &key, QString *output)
{
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FOREIGN_READER_KEY"), QString::fromUtf8(key));
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(FOREIGN_DATABASE_READER), arguments);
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

QStringList deletedFilesHeldOpen(pid_t pid, const QString &folder)
{
    QStringList held;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &descriptor : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(descriptor)).constData(),
                                          target, sizeof target);
        const QString file = QString::fromLocal8Bit(target, length > 0 ? length : 0);
        if (file.startsWith(folder) && file.endsWith(QStringLiteral(" (deleted)")))
            held.append(file);
    }
    return held;
}

bool holdsLock(pid_t pid, const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Lines of /proc/locks: "1: POSIX  ADVISORY  READ 4711 08:01:123456 1073741826 1073742335".
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QString inode = QStringLiteral(":%1").arg(status.st_ino);
    const QString owner = QString::number(pid);
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        // A lock another process waits for is listed with "->" in front of its fields.
        const qsizetype at = fields.value(1) == QStringLiteral("->") ? 2 : 1;
        if (fields.size() >= at + 5 && fields.at(at + 3) == owner && fields.at(at + 4).endsWith(inode))
            return true;
    }
    return false;
}

} // namespace zelt::test
