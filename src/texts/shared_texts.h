#pragma once

#include "texts/localized.h"

#include <QList>
#include <QString>

#include <optional>

// The shared text modules (Say1, SayProject, SayConfiguration, SayThreads) as a whole: their getters are
// defined beside these two functions.
namespace zelt::texts {

// Every constant of the shared text modules (Say1, SayProject, SayConfiguration, SayThreads), in
// table order.
QList<TextEntry> sharedTexts();

// The text of the shared constant named by its key ("SayThreads.StatusReady") in the current
// language; nothing for a key that names no shared constant.
std::optional<QString> textByKey(const QString &key);

} // namespace zelt::texts
