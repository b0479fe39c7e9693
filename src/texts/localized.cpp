#include "texts/localized.h"

#include <QCoreApplication>

namespace zelt::texts {

QString lookup(const char *owner, const char *key, const char *englishDefault, const QString &language)
{
    Q_UNUSED(language); // only the installed translators decide the language
    return QCoreApplication::translate(owner, englishDefault, key);
}

} // namespace zelt::texts
