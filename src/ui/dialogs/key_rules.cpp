#include "ui/dialogs/key_rules.h"

#include "platform/regex.h"

namespace zelt::ui::dialogs {

namespace {

// Both letter cases are written out and matched case-sensitively: a case-blind match would let in the
// characters that fold to an ASCII letter (the Kelvin sign, the long s).
const platform::RegexOptions kExact{.caseSensitive = true};

} // namespace

bool isValidKey(const QString &label)
{
    static const platform::Regex rule(QStringLiteral("\\A[A-Za-z0-9]+\\z"), kExact);
    return rule.match(label).hasMatch();
}

} // namespace zelt::ui::dialogs
