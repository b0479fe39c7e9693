#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// The attachment volume: the files of an attachment folder carried as one value,
// an uncompressed POSIX (pax) tar. A folder without files gives the text "None".
// Reading trusts nothing in the bytes: only plain files with plain base names are
// written, and only into the target folder.

namespace zelt::platform {

// The volume of a folder that holds no files.
inline const QByteArray kEmptyVolume = QByteArrayLiteral("None");

// An entry of a volume that was not written, and why.
struct RefusedEntry
{
    QString name;
    QString reason;
};

// What unpackVolume() did with each entry.
struct UnpackReport
{
    // Names of the files written, in the volume's order.
    QStringList extracted;
    // Entries skipped: links, folders, other kinds, unsafe names, names already taken.
    QList<RefusedEntry> refused;
};

// The regular files directly inside folder, by name: those whose names begin with "." too, but no
// links, subfolders or special files. The one listing of a folder's attachments, wherever they are
// copied, shown, packed or sent from.
QFileInfoList attachmentFiles(const QString &folder);

// Packs the regular files directly inside folder (not its subfolders, links or
// special files), sorted by name, into volume. A folder without such files gives
// kEmptyVolume. Fails when a file cannot be read or its name could not be unpacked.
bool packFolder(const QString &folder, QByteArray &volume, QString *error = nullptr);

// Writes the files of volume into targetFolder, an existing folder. Empty bytes and
// kEmptyVolume hold nothing. An existing file is never overwritten: such an entry
// is refused, like an entry of another kind or with an unsafe name, and the rest
// goes on. Fails on a damaged or truncated volume or a write error; then every file
// this call wrote is removed again and report.extracted is empty.
bool unpackVolume(const QByteArray &volume, const QString &targetFolder, UnpackReport &report,
                  QString *error = nullptr);

// Why name (UTF-8 bytes) is not acceptable as a file name in a volume, or an empty
// text when it is a plain base name: not empty, not "." or "..", no "/" or "\",
// no NUL or other control character, valid UTF-8.
QString volumeNameProblem(const QByteArray &name);

} // namespace zelt::platform
