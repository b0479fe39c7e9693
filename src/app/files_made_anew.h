#pragma once

class QWidget;

namespace App {

// Asks the owner about the database files that a start made anew and empty while whole backups of them
// exist (Databases::FilesMadeAnew()): the question names them, what waits meanwhile and how to get their
// content back. "Go on with it empty" takes them as they are, and nothing waits any more; "Wait for a
// restore" leaves them waiting, and the question comes again at the next start. True when no file waits
// (any more).
bool AskAboutFilesMadeAnew(QWidget *parent);

} // namespace App
