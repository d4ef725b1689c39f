/*
 * Sets the access rights of the settings file when it is replaced through a QSaveFile: keepAccess
 * runs while the replacement is still open, syncToDisk runs before the commit renames it, and
 * restrictAccess runs on the renamed file. Each platform implements only its own part, and the
 * other functions are empty or return true. On POSIX the replacement takes over the old file's
 * mode bits and group. On Windows the file gets a protected access list built from the folder's
 * direct allow entries and the process user.
 */
#include "settings/SettingsFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>
#include <vector>
#else
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelvaro::settingsfile {

#ifdef Q_OS_WIN

namespace {

// Groups every user is in: their entries are not passed on to the file.
bool grantsEveryone(PSID sid)
{
    // Returns true as soon as the SID matches one of these well-known groups; any other SID
    // returns false.
    for (WELL_KNOWN_SID_TYPE type :
         {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid, WinInteractiveSid,
          WinNetworkSid, WinAnonymousSid, WinBuiltinGuestsSid, WinLocalSid, WinBatchSid,
          WinServiceSid, WinCreatorOwnerSid, WinCreatorGroupSid})
        if (IsWellKnownSid(sid, type)) return true;
    return false;
}

// Win32 calls need an absolute path with backslashes, given as a wide string.
std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

} // namespace

void keepAccess(QSaveFile&, const QString&) {}

bool syncToDisk(QSaveFile&, QString*)
{
    return true; // QSaveFile::commit flushes the file to the disk first
}

void restrictAccess(const QString& path)
{
    const std::wstring folder = native(QFileInfo(path).absolutePath());
    PACL folderAcl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // If the folder's DACL cannot be read, the function returns and the file keeps whatever access
    // it already has.
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &folderAcl, nullptr, &sd) != ERROR_SUCCESS)
        return;
    std::vector<EXPLICIT_ACCESS_W> entries;
    ACL_SIZE_INFORMATION size{};
    // A folder with a null DACL contributes no entries, so only the process user's entry below is
    // set.
    if (folderAcl && GetAclInformation(folderAcl, &size, sizeof size, AclSizeInformation)) {
        for (DWORD i = 0; i < size.AceCount; ++i) {
            void* ace = nullptr;
            if (!GetAce(folderAcl, i, &ace)) continue;
            const auto* header = static_cast<ACE_HEADER*>(ace);
            // Only allow entries that apply to the folder itself are copied; deny entries and
            // inherit-only entries are skipped.
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
                continue;
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            PSID sid = &allowed->SidStart;
            if (grantsEveryone(sid)) continue;
            EXPLICIT_ACCESS_W e{};
            e.grfAccessPermissions = allowed->Mask;
            e.grfAccessMode = GRANT_ACCESS;
            e.grfInheritance = NO_INHERITANCE;
            e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
            // This is a pointer into folderAcl, which is owned by sd. sd is freed only after
            // SetEntriesInAclW has built the new ACL.
            e.Trustee.ptstrName = static_cast<LPWSTR>(sid);
            entries.push_back(e);
        }
    }
    // Its owner keeps full control.
    HANDLE token = nullptr;
    // This is declared outside the if so that the user SID it holds stays valid until
    // SetEntriesInAclW copies it.
    std::vector<BYTE> user;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD needed = 0;
        // This first call passes no buffer; it only reports the size that TokenUser needs.
        GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
        user.resize(needed);
        if (needed && GetTokenInformation(token, TokenUser, user.data(), needed, &needed)) {
            EXPLICIT_ACCESS_W e{};
            e.grfAccessPermissions = GENERIC_ALL;
            e.grfAccessMode = GRANT_ACCESS;
            e.grfInheritance = NO_INHERITANCE;
            e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
            e.Trustee.ptstrName =
                static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
            entries.push_back(e);
        }
        CloseHandle(token);
    }
    PACL fileAcl = nullptr;
    if (SetEntriesInAclW(ULONG(entries.size()), entries.data(), nullptr, &fileAcl) ==
        ERROR_SUCCESS) {
        std::wstring file = native(path);
        // PROTECTED_DACL keeps the folder's inheritable entries from flowing into the file, so the
        // list built here is the whole of its access.
        SetNamedSecurityInfoW(file.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, fileAcl, nullptr);
        LocalFree(fileAcl);
    }
    LocalFree(sd);
}

#else

void keepAccess(QSaveFile& out, const QString& path)
{
    // The replacement keeps the file's mode and group, so the other members
    // of the group that shares the home keep their access; a new file is
    // readable and writable by that group only (it holds the host password).
    struct stat old {};
    const QByteArray nativePath = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (::stat(nativePath.constData(), &old) == 0) {
        ::fchmod(out.handle(), old.st_mode & 07777);
        // Passing uid_t(-1) leaves the owner unchanged and copies only the group.
        if (::fchown(out.handle(), uid_t(-1), old.st_gid) != 0) {
            // Not a member of the file's group: the folder's group stays.
        }
    } else {
        ::fchmod(out.handle(), 0660);
    }
}

bool syncToDisk(QSaveFile& out, QString* why)
{
    if (::fsync(out.handle()) == 0) return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void restrictAccess(const QString&) {}

#endif

} // namespace zelvaro::settingsfile
