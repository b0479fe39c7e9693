#include "platform/mail/server_port.h"

namespace zelt::platform::mail {

bool isServerPort(int port)
{
    return port >= 1 && port <= 65535;
}

int serverPort(const QString &text)
{
    if (text.isEmpty())
        return 0;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        // Past the highest port the value stays where it is: still no port, and never an overflow.
        if (value <= 65535)
            value = value * 10 + (c.unicode() - u'0');
    }
    return isServerPort(int(value)) ? int(value) : 0;
}

QString serverPortRefusal(const QString &protocol)
{
    return QStringLiteral("The port of the %1 server is not a whole number from 1 to 65535, so no connection "
                          "was made.")
        .arg(protocol);
}

} // namespace zelt::platform::mail
