#include "storage/attachments.h"

namespace zelt::storage {

std::optional<QByteArray> packAttachments(const QString &folder, QString *error)
{
    QByteArray volume;
    if (!platform::packFolder(folder, volume, error))
        return std::nullopt;
    return volume;
}

Unpacked unpackAttachments(const QByteArray &value, const QString &folder)
{
    Unpacked result;
    if (value == kNoAttachments) {
        result.ok = true;
        return result;
    }
    // Every writer stores "None" or a volume: empty bytes come only from a damaged row.
    if (value.isEmpty()) {
        result.error = QStringLiteral("the stored value is empty");
        return result;
    }
    platform::UnpackReport report;
    result.ok = platform::unpackVolume(value, folder, report, &result.error);
    result.refused = report.refused;
    return result;
}

} // namespace zelt::storage
