#pragma once

#include "platform/attachment_volume.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The Attachments column of Templates, Redidaza and Archive and the working folders it comes from and
// goes to: every writer packs and every reader unpacks through this pair. Volumes are made and read in
// memory; no scratch file is written.
namespace zelt::storage {

// The stored value of a mailing without attachments.
inline const QByteArray kNoAttachments = QByteArrayLiteral("None");

// The stored value of a working folder's Attachments subfolder: every regular file directly in it
// (names beginning with "_" or "." too; links and subfolders never) as one volume, or "None" when it
// holds no such file. Nothing (the reason in *error) when a file cannot be read or has a name no
// volume can hold; the folder is left as it was.
std::optional<QByteArray> packAttachments(const QString &folder, QString *error = nullptr);

// What unpacking wrote.
struct Unpacked
{
    bool ok = false;
    QString error; // why the value did not unpack
    // Entries left out: links, folders, unsafe or repeated names.
    QList<platform::RefusedEntry> refused;
};

// Writes the files of a stored value into folder, which the caller has emptied. "None" writes nothing.
// Bytes that are no volume (damaged, truncated, empty) fail and write nothing; nothing is ever written
// outside the folder.
Unpacked unpackAttachments(const QByteArray &value, const QString &folder);

} // namespace zelt::storage
