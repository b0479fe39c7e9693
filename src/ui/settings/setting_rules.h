#pragma once

#include <QList>
#include <QString>

// The judgements of the settings window's validating signs, on the texts and rows the controls hold.
// Each sign has one function here; the window runs them and only draws their verdicts.
namespace zelt::ui::settings {

// A required text: any text but the empty one (blanks count as filled).
bool requiredTextAcceptable(const QString &text);

// A connection method with its port: a row is chosen and the port, two digits or more, passes the port
// rule (platform::mail::serverPort()).
bool methodAndPortAcceptable(int methodRow, const QString &port);

// The incoming server's authentication: a type is chosen and the password is not empty.
bool authenticationAcceptable(int typeRow, const QString &password);

// Another address of the window that an address must not repeat: as typed in its field and as stored.
struct OtherAddress
{
    QString typed;
    QString stored;
};

// An address sign: an empty address passes only when it is not required; otherwise it must be an
// address and differ (letter case ignored) from every non-empty other address, typed or stored.
bool addressAcceptable(const QString &address, bool required, const QList<OtherAddress> &others);

} // namespace zelt::ui::settings
