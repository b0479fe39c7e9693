#include "ui/settings/setting_rules.h"

#include "platform/mail/server_port.h"
#include "storage/mail_address.h"

namespace zelt::ui::settings {

bool requiredTextAcceptable(const QString &text)
{
    return !text.isEmpty();
}

bool methodAndPortAcceptable(int methodRow, const QString &port)
{
    // The field asks for at least two digits (a one-digit port is taken for a typing slip), and the
    // number must be a port at all.
    return methodRow >= 0 && port.size() >= 2 && platform::mail::serverPort(port) != 0;
}

bool authenticationAcceptable(int typeRow, const QString &password)
{
    return typeRow >= 0 && !password.isEmpty();
}

bool addressAcceptable(const QString &address, bool required, const QList<OtherAddress> &others)
{
    if (address.isEmpty())
        return !required;
    if (!storage::isMailAddress(address))
        return false;
    for (const OtherAddress &other : others) {
        for (const QString &value : {other.typed, other.stored}) {
            if (!value.isEmpty() && value.compare(address, Qt::CaseInsensitive) == 0)
                return false;
        }
    }
    return true;
}

} // namespace zelt::ui::settings
