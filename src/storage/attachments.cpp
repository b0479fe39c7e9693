#include "storage/attachments.h"

namespace zelt::storage {

bool packAttachments(const QString &folder, QByteArray &value, QString *error)
{
    return platform::packFolder(folder, value, error);
}

bool unpackAttachments(const QVariant &value, const QString &folder, platform::UnpackReport &report,
                       QString *error)
{
    report = {};
    if (value.isNull())
        return true;
    const QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return platform::unpackVolume(bytes, folder, report, error);
}

} // namespace zelt::storage
