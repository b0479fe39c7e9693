#pragma once

#include <QString>
#include <QStringList>

// What an earlier version's restore left when a crash cut it short. That restore renamed each live file
// aside (to the live file's path + ".restore-old") and its checked copy in, file by file, and removed the
// files set aside once all six were in.
namespace zelt::storage {

// Start-up, before the six files are created, opened or connected: while that restore's copies are left,
// its work is undone when every file set aside is whole, completed from the copies when they and the live
// files they need are whole, and otherwise left as it is, with nothing changed. Then each file set aside
// goes where its live file is whole, and comes back where the live file is missing or empty (whole or not:
// it is the only copy of that database then) or not whole. Nothing that may be the only copy of a
// database's content is removed or written over: a live file that the restore did not put there, a damaged
// live file a file set aside replaces, and a file set aside that is no whole database but holds something
// are kept under names of their own. Each thing done is described in *done; a file put back although it is
// no whole database is told in *damaged, with what the owner can do. False when nothing of it can be
// settled now: then *problem names the reason and what the owner can do.
bool settleEarlierRestore(QStringList *done, QStringList *damaged, QString *problem);

} // namespace zelt::storage
