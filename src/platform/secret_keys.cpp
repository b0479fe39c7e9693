#include "platform/secret_keys.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace zelt::platform {
namespace {

// Reads "name=value" from System/zelt.conf; blank lines and lines starting with '#' are ignored.
QByteArray keyFromConfigurationFile(const QByteArray &name)
{
    QFile file(QDir(systemFolder()).filePath(QStringLiteral("zelt.conf")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == name)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QByteArray keySetting(const char *environmentName, const QByteArray &fileName)
{
    const QByteArray fromEnvironment = qgetenv(environmentName);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return keyFromConfigurationFile(fileName);
}

QByteArray readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

// Whether Workspace/Databases holds database files already (made before the installation had a key of
// its own, when no key file stands beside them).
bool databasesExist()
{
    const QDir folder(QDir(workspaceFolder()).filePath(QStringLiteral("Databases")));
    return !folder.entryList({QStringLiteral("*.db")}, QDir::Files).isEmpty();
}

// A new random key, written to path only when no file is there yet, created readable and writable by
// its owner alone. The key in the file afterwards (another thread or process may have been first);
// empty when it cannot be written.
QByteArray createKeyFile(const QString &path)
{
    std::array<quint32, 8> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const QByteArray key = QByteArray(reinterpret_cast<const char *>(random.data()), sizeof random).toHex();
    if (!ensureFolder(QFileInfo(path).absolutePath()))
        return {};
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return readKeyFile(path);
    const QByteArray line = key + '\n';
    const bool written =
        ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        QFile::remove(path);
        return {};
    }
    return key;
}

} // namespace

QByteArray systemSetting(const char *environmentName, const QByteArray &fileName, const QByteArray &builtIn)
{
    const QByteArray configured = keySetting(environmentName, fileName);
    return configured.isEmpty() ? builtIn : configured;
}

QByteArray settingsKey()
{
    return systemSetting("ZELT_SETTINGS_KEY", QByteArrayLiteral("SettingsKey"),
                         QByteArrayLiteral("zelt-settings:7Qm4v2Lx9TfR8cWn"));
}

QByteArray legacyDatabaseKey()
{
    return QByteArrayLiteral("zelt-databases:K3pZ8rYd5HsV1bNe");
}

QString databaseKeyFilePath()
{
    return QDir(systemFolder()).filePath(QStringLiteral("DatabaseKey.dat"));
}

QByteArray databaseKey()
{
    const QByteArray configured = keySetting("ZELT_DATABASE_KEY", QByteArrayLiteral("DatabaseKey"));
    if (!configured.isEmpty())
        return configured;
    // One decision at a time: the check for older files and the making of the key file belong together.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const QString path = databaseKeyFilePath();
    if (QFileInfo::exists(path))
        return readKeyFile(path);
    if (databasesExist())
        return legacyDatabaseKey();
    return createKeyFile(path);
}

} // namespace zelt::platform
