#include "ui/dialogs/key_rules.h"

#include "storage/contents/record_update.h"

namespace zelt::ui::dialogs {

bool isValidKey(const QString &label)
{
    // The dialogs take a label under the same rule as the pages' saves.
    return storage::contents::isLabelKey(label);
}

} // namespace zelt::ui::dialogs
