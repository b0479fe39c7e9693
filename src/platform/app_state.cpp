/*
 * Keeps the configuration and the flags as two function-local static dictionaries, created on
 * first use, and stores the declined-domains list in the configuration as one "|"-joined text.
 */
#include "platform/app_state.h"

#include "platform/regex.h"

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
    // Example: "a||b|" reads as "a" and "b"; empty pieces are dropped.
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

bool IsDeclinedMailDomainEntry(const QString &entry)
{
    // Anchored at both ends, so one disallowed character anywhere rejects the entry.
    static const zelt::platform::Regex form(QStringLiteral("^[A-Za-z0-9\\.\\-_]{1,}$"),
                                            zelt::platform::RegexOptions{.caseSensitive = true});
    return form.matches(entry);
}

} // namespace App
