/*
 * Helpers for putting names and search text into SQL statement text: a check for plain
 * identifiers, double-quoting of such names, and escaping of LIKE wildcards.
 */
#include "storage/sql/sql_text.h"

namespace zelt::sql {

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        // A digit is allowed only after the first character, so "_1" passes and "1a" fails. Any
        // character outside ASCII letters, digits and underscore fails.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

QString quoteIdentifier(const QString &name)
{
    return u'"' + name + u'"';
}

QString escapeLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace zelt::sql
