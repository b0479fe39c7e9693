#pragma once

#include "storage/databases.h"

#include <QString>

class QWidget;

namespace App {

// Runs work on a thread of its own (it opens its own connections there). Meanwhile the calling GUI
// thread keeps its windows painted but takes no input; when the work still runs after a moment, a small
// window (WWorkProgress: the text in LMessage, the bar PBWork) over parent shows the text and how far the
// work has come, until it ends. Returns the work's result.
bool RunWithProgress(QWidget *parent, const QString &text, const Databases::BackgroundWork &work);

} // namespace App
