/*
 * Scans methods from the highest index down, so a subclass's method of that name shadows a base
 * class's, whatever the signature.
 */
#include "ui/common/handler_binding.h"

namespace zelt::ui {

QMetaMethod findHandler(const QObject *owner, const QString &name)
{
    const QMetaObject *meta = owner->metaObject();
    const QByteArray wanted = name.toLatin1();
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == wanted)
            return method;
    }
    return QMetaMethod();
}

} // namespace zelt::ui
