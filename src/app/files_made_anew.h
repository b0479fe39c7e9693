#pragma once

class QWidget;

namespace App {

// Asks the owner about the database files that a start made anew and empty while whole backups of them
// exist (Databases::FilesMadeAnew()): the question names them, what waits meanwhile and how to get their
// content back. "Go on with it empty" takes them as they are, and nothing waits any more; "Wait for a
// restore" leaves them waiting, and the question comes again at the next start. Files whose mark cannot be
// read are asked about as such ("Go on with it as it is" / "Wait"). The question is logged whole. A file
// found replaced by a copy once it is answered is left to the watcher of replaced files. True when no file
// waits (any more).
bool AskAboutFilesMadeAnew(QWidget *parent);

} // namespace App
