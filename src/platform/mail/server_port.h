#pragma once

#include <QString>

namespace zelt::platform::mail {

// The one rule for a mail server's port, on every path that takes one (the settings window's sign, the
// settings import, the engines reading the settings, every client before it connects): a whole number
// from 1 to 65535. Nothing outside it is wrapped into that range: "99999" is no port, not port 34463.

// Whether port is one a connection may use.
bool isServerPort(int port);

// The port written in text: the digits 0-9 alone (leading zeros allowed) for a whole number that
// isServerPort() takes; 0, which no connection uses, for anything else (empty, blanks, a sign, any
// other character, 0, above 65535).
int serverPort(const QString &text);

// A client's error text for a port that isServerPort() refuses; protocol names the server ("SMTP").
QString serverPortRefusal(const QString &protocol);

} // namespace zelt::platform::mail
