/*
 * Holds the installed pickers in one file-local pointer, read and replaced without ownership.
 */
#include "ui/common/record_pickers.h"

namespace zelt::ui {

namespace {
RecordPickers *s_pickers = nullptr;
}

RecordPickers *recordPickers()
{
    return s_pickers;
}

void setRecordPickers(RecordPickers *pickers)
{
    s_pickers = pickers;
}

} // namespace zelt::ui
