#include "ui/main/record_load.h"

#include "platform/log.h"

namespace Databases {

bool RecordLoad(const QString &tabName, const QString &key)
{
    Q_UNUSED(key);
    MyLog::AddEntry(QStringLiteral("Info"),
                    QStringLiteral("Databases.RecordLoad: Loading a record of ") + tabName +
                        QStringLiteral(" is not available yet."),
                    false);
    return false;
}

} // namespace Databases
