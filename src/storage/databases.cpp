#include "storage/databases.h"

// Placeholder bodies so callers can build against the interface; the real work follows.
namespace Databases {

bool Create() { return true; }
bool Connect() { return true; }
void Disconnect() {}
bool RecoverInterruptedMailings() { return true; }
bool MailArchiveStateClearance() { return true; }
bool UserProfilesCleanup() { return true; }
bool MailArchiveCleanup() { return true; }
bool Backup(const std::function<bool()> &saveConfiguration) { return saveConfiguration ? saveConfiguration() : true; }
QString CreateIdentifierField() { return QString(); }

} // namespace Databases
