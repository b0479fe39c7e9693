#include "platform/secret_keys.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>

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

} // namespace

QByteArray systemSetting(const char *environmentName, const QByteArray &fileName, const QByteArray &builtIn)
{
    const QByteArray fromEnvironment = qgetenv(environmentName);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QByteArray fromFile = keyFromConfigurationFile(fileName);
    return fromFile.isEmpty() ? builtIn : fromFile;
}

QByteArray settingsKey()
{
    return systemSetting("ZELT_SETTINGS_KEY", QByteArrayLiteral("SettingsKey"),
                      QByteArrayLiteral("zelt-settings:7Qm4v2Lx9TfR8cWn"));
}

QByteArray databaseKey()
{
    return systemSetting("ZELT_DATABASE_KEY", QByteArrayLiteral("DatabaseKey"),
                      QByteArrayLiteral("zelt-databases:K3pZ8rYd5HsV1bNe"));
}

} // namespace zelt::platform
