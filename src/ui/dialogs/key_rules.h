#pragma once

#include <QString>

// The form rules of the keys the dialogs store, checked before any SQL.
namespace zelt::ui::dialogs {

// A list or language label: ASCII letters and digits only, at least one; matched whole (a line end
// after the label fails too).
bool isValidKey(const QString &label);

} // namespace zelt::ui::dialogs
