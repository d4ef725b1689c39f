#pragma once

#include <QFile>
#include <QString>

// The home's record files (the run history, the change reports and their
// folder, the sign-on memory, the run lock) as the program opens them:
// never through a symbolic link or other reparse point in their place (a
// member of the home's group could plant one against another user's
// files), synced where a record must outlive the machine stopping, and
// their failures said in the file system's words ("no space left on the
// device"). Each platform's way lives here alone.
namespace zelvaro::recordfiles {

// Whether `path` is itself a symbolic link (or reparse point), dangling or not.
bool isLink(const QString& path);
// What the program says of a record file or folder that is a link.
QString linkRefusal(const QString& path);

// Opens `path` in `mode` (ReadOnly; WriteOnly or ReadWrite, with Append,
// NewOnly, Truncate as QFile takes them), never following a link in its
// place; a file made here gets `unixMode` on Linux (less the umask). False
// with the reason in `error` ("… is a symbolic link" for one).
bool open(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error,
          int unixMode = 0666);

// Opens a file the program reads (a data set's) only when it is a regular
// file: a FIFO or device in its place would block a run for good (opened
// without waiting, then refused). False with the reason.
bool openRegular(QFile& file, const QString& path, QString* error);

// The file's bytes on the disk before it returns (fsync, FlushFileBuffers).
bool sync(QFile& file);
// A rename or creation in `folder` on the disk too (Linux: the folder
// synced; Windows renames are written through).
void syncFolder(const QString& folder);

// Why the last write to `file` failed, in the system's words; a full disk
// said as "no space left on <volume>" (Qt says "Unknown error" for some).
QString lastReason(const QFile& file, const QString& path);

} // namespace zelvaro::recordfiles
