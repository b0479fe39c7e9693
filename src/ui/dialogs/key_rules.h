#pragma once

#include <QString>

// The form rules of the keys the dialogs store, checked before any SQL.
namespace zelt::ui::dialogs {

// A list or language label: ASCII letters and digits only, at least one; matched whole (a line end
// after the label fails too).
bool isValidKey(const QString &label);
// A profile address: a run of letters, digits, ".", "-" and "_", "@", a run, "." and a run; letter case
// ignored, no blank anywhere.
bool isValidAddress(const QString &address);

} // namespace zelt::ui::dialogs
