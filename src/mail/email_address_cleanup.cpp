#include "mail/email_address_cleanup.h"

#include "platform/regex.h"
#include "storage/mail_address.h"

namespace Mails {

QString EMailAddressCleanup(const QString &text)
{
    // Greedy, so the address takes the whole run after the at sign (a full stop right after it too). It
    // starts at a word or after "<": a quote or sign before an address in the display name stays out.
    static const QString pattern = QStringLiteral("(\\b|<)(") + zelt::storage::kLocalPartClass +
                                   QStringLiteral("+@[a-z0-9\\.\\-_]+\\.{1}[a-z0-9\\.\\-_]+)(\\b|>|)");
    const zelt::platform::RegexMatch found = zelt::platform::Regex(pattern).match(text);
    // No address: the empty text, which the checks then treat as an address without a profile (or refuse
    // as equal to an empty own address).
    return found.hasMatch() ? found.captured(2) : QString();
}

} // namespace Mails
