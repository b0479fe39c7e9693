#pragma once

#include <QString>

namespace Databases {

// Loads the record with that key into its page's record form (tab name as for ContentsReset) and
// enables the form; sets the page's "DBKeyFieldTab" key and clears its "UnsavedActionsTab" key. The
// page refresh calls it for the row it selects again. Record loading is not part of this window yet:
// until it is, the call logs at Info that it is not available and returns false.
bool RecordLoad(const QString &tabName, const QString &key);

} // namespace Databases
