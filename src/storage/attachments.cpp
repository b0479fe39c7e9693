/*
 * Converts between a mailing's working folder and its stored Attachments value: a missing folder
 * packs to the empty volume, which is then stored as text, and unpacking accepts either bytes or
 * text.
 */
#include "storage/attachments.h"

#include <QFileInfo>

namespace zelt::storage {

bool packAttachments(const QString &folder, QByteArray &value, QString *error)
{
    // A working folder that is not there holds no file.
    if (!QFileInfo(folder).isDir()) {
        // A missing folder is a success with the empty volume, not an error.
        value = platform::kEmptyVolume;
        return true;
    }
    return platform::packFolder(folder, value, error);
}

QVariant storedAttachments(const QByteArray &packed)
{
    return packed == platform::kEmptyVolume ? QVariant(QString::fromLatin1(packed)) : QVariant(packed);
}

bool unpackAttachments(const QVariant &value, const QString &folder, platform::UnpackReport &report,
                       QString *error)
{
    report = {};
    if (value.isNull())
        return true;
    // Text values become UTF-8 bytes, so both stored forms reach the same unpacker.
    const QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return platform::unpackVolume(bytes, folder, report, error);
}

} // namespace zelt::storage
