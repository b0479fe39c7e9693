#include "storage/mail_address.h"

namespace zelt::storage {

namespace {

bool isLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isDomainChar(char16_t c)
{
    return isLetterOrDigit(c) || c == u'.' || c == u'-' || c == u'_';
}

// Whether c may stand in a local part beside the dots.
bool isLocalPartChar(char16_t c)
{
    static constexpr char16_t kSigns[] = u"!#$%&'*+/=?^_`{|}~-";
    if (isLetterOrDigit(c))
        return true;
    for (const char16_t sign : kSigns) {
        if (sign != 0 && sign == c)
            return true;
    }
    return false;
}

// One rule for both kinds of text; at(i) gives the i-th character as a UTF-16 unit (bytes beyond ASCII
// come out beyond ASCII and fail).
template <typename At> bool checkAddress(qsizetype size, At at)
{
    qsizetype sign = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (at(i) == u'@') {
            if (sign >= 0)
                return false;
            sign = i;
        }
    }
    if (sign <= 0 || sign + 1 >= size)
        return false;
    for (qsizetype i = 0; i < sign; ++i) {
        const char16_t c = at(i);
        if (c == u'.') {
            if (i == 0 || i + 1 == sign || at(i - 1) == u'.')
                return false;
        } else if (!isLocalPartChar(c)) {
            return false;
        }
    }
    bool innerDot = false;
    for (qsizetype i = sign + 1; i < size; ++i) {
        const char16_t c = at(i);
        if (!isDomainChar(c))
            return false;
        innerDot = innerDot || (c == u'.' && i > sign + 1 && i + 1 < size);
    }
    return innerDot;
}

} // namespace

bool isMailAddress(QStringView text)
{
    return checkAddress(text.size(), [text](qsizetype i) { return char16_t(text[i].unicode()); });
}

bool isMailAddress(QByteArrayView text)
{
    return checkAddress(text.size(), [text](qsizetype i) { return char16_t(static_cast<unsigned char>(text[i])); });
}

} // namespace zelt::storage
