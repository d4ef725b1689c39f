#pragma once

#include <QString>

class QSaveFile;

namespace zelvaro {

// Who may read the settings file, which holds the host password: the home's
// group and no one else. On Linux the replacement keeps the old file's mode
// and group (a new file: 0660, the setgid home's group); on Windows the file
// gets a protected access list of the home folder's entries for SYSTEM,
// Administrators, its owner and named groups (the installer's "Zelvaro
// hazmat users"), never those granting all users (Everyone, Users,
// Authenticated Users) that %ProgramData% passes down.
namespace settingsfile {

// Before the new content is written to the replacement (`out`, still
// open): the old file's access.
void keepAccess(QSaveFile& out, const QString& path);
// The replacement is on the disk before it is renamed; false with the
// reason when it cannot be (Windows: the rename's commit does it).
bool syncToDisk(QSaveFile& out, QString* why);
// After the rename: the access the file must have.
void restrictAccess(const QString& path);

} // namespace settingsfile
} // namespace zelvaro
