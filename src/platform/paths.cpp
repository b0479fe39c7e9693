/*
 * Computes the program's folders from one base folder and creates folders on request. baseFolder()
 * takes ZELT_HOME or the executable's folder. System, Workspace and Workspace/Temporary are joined
 * onto that base, so moving the base moves all of them. desktopFolder() falls back to the home
 * folder. Only ensureFolder() touches the file system.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zelt::platform {

namespace {

QString executableFolder()
{
    // applicationDirPath() needs the application object, so code running before it exists takes
    // the other route.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot say; the kernel can.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // An empty target means /proc/self/exe could not be read, so the working folder stands in.
    if (executable.isEmpty())
        return QDir::currentPath();
    return QFileInfo(executable).absolutePath();
}

} // namespace

QString baseFolder()
{
    const QString home = qEnvironmentVariable("ZELT_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(home));
    return QDir::cleanPath(executableFolder());
}

QString systemFolder()
{
    return QDir(baseFolder()).filePath(QStringLiteral("System"));
}

QString workspaceFolder()
{
    return QDir(baseFolder()).filePath(QStringLiteral("Workspace"));
}

QString temporaryFolder()
{
    return QDir(workspaceFolder()).filePath(QStringLiteral("Temporary"));
}

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

bool ensureFolder(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot create a folder without a name");
        return false;
    }
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir()) {
        if (error)
            *error = QStringLiteral("cannot create folder %1: a file of that name is in the way").arg(path);
        return false;
    }
    // The folder is checked again after mkpath, so true always means a folder stands at path
    // afterwards.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(path);
        return false;
    }
    return true;
}

} // namespace zelt::platform
