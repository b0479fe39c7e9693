#pragma once

// The set-up of a benchmark run: the platform, a fresh temporary base folder as ZELT_HOME and the six
// database files in it.

#include "platform/app_state.h"
#include "storage/databases.h"

#include <QTemporaryDir>

namespace zelt::bench {

// The offscreen platform, unless the caller names another one (to watch the windows).
inline void useOffscreenPlatform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A fresh base folder for the run, as ZELT_HOME; removed at the end.
class TemporaryHome
{
public:
    TemporaryHome() { qputenv("ZELT_HOME", m_folder.path().toUtf8()); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

// The six files created in the base folder and connected, with the default settings.
inline bool openDatabases()
{
    App::ConfigDetails().reset();
    return Databases::Create() && Databases::Connect();
}

} // namespace zelt::bench
