#include "storage/profile_fields.h"

#include <algorithm>

namespace zelt::storage {

namespace {

bool breaksTheField(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString singleLineFieldValue(const QString &value)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(value.constData());
    const char16_t *end = begin + value.size();
    const char16_t *first = std::find_if(begin, end, breaksTheField);
    // Nearly every value is clean: hand it back shared, without a copy.
    if (first == end)
        return value;
    QString clean = value;
    for (qsizetype i = first - begin; i < clean.size(); ++i) {
        if (breaksTheField(clean.at(i).unicode()))
            clean[i] = QLatin1Char(' ');
    }
    return clean;
}

} // namespace zelt::storage
