#include "platform/log.h"

#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace MyLog {
namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<void(const QString &)> &showHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

} // namespace

QString logFilePath(int number)
{
    const QString name = (number >= 1 && number <= 3) ? QStringLiteral("AppLog%1.dat").arg(number)
                                                       : QStringLiteral("AppLog.dat");
    return QDir(zelt::platform::systemFolder()).filePath(name);
}

bool AddEntry(const QString &level, const QString &message, bool show)
{
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                         QStringLiteral(" | ") + level + QStringLiteral(" | ") + message + QLatin1Char('\n');
    bool written = false;
    std::function<void(const QString &)> handler;
    {
        QMutexLocker lock(&logMutex());
        QDir().mkpath(zelt::platform::systemFolder());
        QFile file(logFilePath(0));
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const QByteArray bytes = line.toUtf8();
            written = file.write(bytes) == bytes.size();
            file.close();
        }
        handler = showHandler();
    }
    if (show && handler)
        handler(message);
    return written;
}

void setShowHandler(std::function<void(const QString &message)> handler)
{
    QMutexLocker lock(&logMutex());
    showHandler() = std::move(handler);
}

} // namespace MyLog
