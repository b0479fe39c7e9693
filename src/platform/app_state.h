#pragma once

#include "platform/shared_dictionary.h"

#include <QStringList>

// The application-wide dictionaries every layer reads. They live at the bottom of
// the dependency chain so that storage and the engines can read the configuration
// without reaching up into the application object.
namespace App {

// The configuration: every setting by its key, with the defaults built at start-up and
// the stored values loaded over them.
zelt::platform::SharedDictionary &ConfigDetails();

// The declined-domains setting as its entries, and written back from them. The stored text joins the
// entries with "|"; an empty piece would decline every address, so none is read or written.
QStringList DeclinedMailDomains();
void SetDeclinedMailDomains(const QStringList &entries);
// Whether entry is one the settings window lets into that list: letters A-Z and a-z, digits, ".", "-"
// and "_", at least one.
bool IsDeclinedMailDomainEntry(const QString &entry);

// Application-wide flags, created empty at start-up ("ForcedQuit").
zelt::platform::SharedDictionary &DataExchange();

} // namespace App
