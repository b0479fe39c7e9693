/*
 * Builds the mail settings from the environment each time current() is called.
 */
#include "platform/mail/mail_settings.h"

#include <QtGlobal>

namespace zelt::platform::mail {

MailSettings MailSettings::current()
{
    MailSettings settings;
    settings.caFile = qEnvironmentVariable("ZELT_MAIL_CA_FILE");
    // Trimmed and lower-cased first, so " Yes " or "TRUE" switches logging on, while any other
    // value, or none, leaves it off.
    const QString transcript = qEnvironmentVariable("ZELT_MAIL_TRANSCRIPT").trimmed().toLower();
    settings.transcriptToLog = transcript == QLatin1String("1") || transcript == QLatin1String("true") ||
                               transcript == QLatin1String("yes");
    return settings;
}

} // namespace zelt::platform::mail
