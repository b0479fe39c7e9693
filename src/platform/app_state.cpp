#include "platform/app_state.h"

namespace App {

zelt::platform::SharedDictionary &ConfigDetails()
{
    static zelt::platform::SharedDictionary instance;
    return instance;
}

zelt::platform::SharedDictionary &DataExchange()
{
    static zelt::platform::SharedDictionary instance;
    return instance;
}

namespace {
const QString kDeclinedMailDomains = QStringLiteral("DeclinedMailDomains");
}

QStringList DeclinedMailDomains()
{
    return ConfigDetails().text(kDeclinedMailDomains).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

void SetDeclinedMailDomains(const QStringList &entries)
{
    QStringList kept;
    for (const QString &entry : entries) {
        if (!entry.isEmpty())
            kept.append(entry);
    }
    ConfigDetails().set(kDeclinedMailDomains, kept.join(QLatin1Char('|')));
}

} // namespace App
