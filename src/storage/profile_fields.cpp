#include "storage/profile_fields.h"

namespace zelt::storage {

namespace {

bool breaksTheField(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFFFE || c == 0xFFFF;
}

// The length of the clean run at i: 2 for a surrogate pair, 1 for any other character the field keeps,
// 0 for one it cannot (a lone surrogate among them).
int keptLength(const char16_t *text, qsizetype size, qsizetype i)
{
    const char16_t c = text[i];
    if (QChar::isHighSurrogate(c))
        return i + 1 < size && QChar::isLowSurrogate(text[i + 1]) ? 2 : 0;
    if (QChar::isLowSurrogate(c) || breaksTheField(c))
        return 0;
    return 1;
}

} // namespace

QString singleLineFieldValue(const QString &value)
{
    const char16_t *text = reinterpret_cast<const char16_t *>(value.constData());
    const qsizetype size = value.size();
    // Nearly every value is clean: it is handed back shared, copied only at its first blank.
    QString clean = value;
    for (qsizetype i = 0; i < size;) {
        const int kept = keptLength(text, size, i);
        if (kept > 0) {
            i += kept;
            continue;
        }
        clean[i] = QLatin1Char(' ');
        ++i;
    }
    return clean;
}

} // namespace zelt::storage
