#pragma once

#include <QString>

namespace Mails {

// The first e-mail address in a sender text such as "Anna <anna@example.org>", letter case unchanged:
// a run of letters, digits, ".", "-" and "_", "@", and a run of the same that holds a "." between two
// of its characters. The empty text when the text holds no such address.
QString EMailAddressCleanup(const QString &text);

} // namespace Mails
