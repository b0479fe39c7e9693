#pragma once

#include <QFileDevice>
#include <QString>

// The System folder holds the settings, the key file, the logs and the instance lock: it belongs to its
// owner alone. And one base folder serves one running program at a time: two would recover and send
// each other's mailings.
namespace zelt::platform {

// baseFolder()/System/Instance.lock.
QString instanceLockFilePath();
// baseFolder()/System/AppSettings.db, the settings database.
QString settingsDatabasePath();

enum class InstanceLock
{
    Taken,         // this process holds the lock of the base folder (now or from an earlier call)
    HeldElsewhere, // another running process holds it
    Unavailable,   // the lock cannot be taken: no folder can be made, the lock file cannot be opened
                   // (a folder or a link of that name, no permission) or not locked
};

// Takes the advisory lock on the instance lock file (creating System/ owner-only and the file 0600 when
// missing) and keeps it until the process ends; the kernel lets it go however the process ends, so a
// crash never leaves it taken. Changes no file that exists already, and never follows a link in the
// lock file's place. A call for another base folder (ZELT_HOME changed) lets the earlier lock go.
// When the lock is Unavailable, reason (when given) says why.
InstanceLock takeInstanceLock(QString *reason = nullptr);

// Creates System/ when missing and makes it readable by its owner only (0700), every file in it too
// (0600): also a folder and files left by an older version. False when a mode cannot be set.
bool restrictSystemFolder();

// The permissions every file the program makes in System/ is created with.
inline constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace zelt::platform
