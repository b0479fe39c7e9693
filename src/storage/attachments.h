#pragma once

#include "platform/attachment_volume.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// The stored form of a mailing's attachments (the Attachments column of templates, scheduled and
// archived mailings) and its working folder: every writer packs and every reader unpacks through
// these two, so the column always holds either "None" or one volume.
namespace zelt::storage {

// The value to store for the files of folder: the volume's bytes, or "None" when the folder holds no
// file or is not there. False (and the reason in *error) when a file cannot be read or its name cannot
// be carried.
bool packAttachments(const QString &folder, QByteArray &value, QString *error = nullptr);

// The value an Attachments column stores for a packed volume: "None" stays text, as every writer
// stores it; a volume is stored as bytes.
QVariant storedAttachments(const QByteArray &packed);

// Writes the files of a stored Attachments value (bytes or text; NULL, empty and "None" hold nothing)
// into folder, an existing folder. Entries that are not written (links, unsafe or duplicate names)
// are listed in report.refused. False (and the reason in *error) for a damaged or truncated volume or
// a write error; then nothing of it stays in the folder.
bool unpackAttachments(const QVariant &value, const QString &folder, platform::UnpackReport &report,
                       QString *error = nullptr);

} // namespace zelt::storage
