/*
 * Opens the home's record files without following a symbolic link or reparse point, flushes them
 * to disk and explains failures. open checks for a link, then opens with the platform's own call
 * so that a link appearing in between is refused too, and hands the descriptor to a QFile that
 * then owns it. openRegular does the same for reading, refusing pipes and devices. After writing,
 * sync pushes Qt's buffer and the system cache to disk, syncFolder does so for a folder's entries
 * on Unix, and lastReason replaces a vague write error with a full-disk message.
 */
#include "common/RecordFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelvaro::recordfiles {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

#ifdef Q_OS_WIN
QString systemText(DWORD code)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString reason = text ? QString::fromWCharArray(text).trimmed()
                                : QStringLiteral("Windows error %1").arg(code);
    if (text) LocalFree(text);
    return reason;
}
#endif

} // namespace

bool isLink(const QString& path)
{
#ifdef Q_OS_WIN
    const DWORD attributes =
        GetFileAttributesW(reinterpret_cast<const wchar_t*>(native(path).utf16()));
    // The reparse-point attribute covers symbolic links and junctions alike.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return QFileInfo(path).isSymLink();
#endif
}

QString linkRefusal(const QString& path)
{
    return QStringLiteral("%1 is a symbolic link: the home's records are never read or written "
                          "through a link (another user may have put it there). Remove it; the "
                          "program makes the file anew.")
        .arg(native(path));
}

bool open(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error, int unixMode)
{
    auto failed = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (isLink(path)) return failed(linkRefusal(path));
    // Any write access, ReadWrite included, counts as writing, and on Unix creates the file when
    // it is missing.
    const bool writes = mode & QIODevice::WriteOnly;
#ifdef Q_OS_WIN
    (void)unixMode;
    DWORD disposition = OPEN_EXISTING;
    // Reading needs an existing file; for writing, NewOnly fails if the file exists, Truncate
    // empties or creates it, and anything else opens or creates it.
    if (writes)
        disposition = (mode & QIODevice::NewOnly)    ? CREATE_NEW
                      : (mode & QIODevice::Truncate) ? CREATE_ALWAYS
                                                     : OPEN_ALWAYS;
    // The file itself, never what a reparse point made since the check
    // above leads to: opened as the point, refused when it is one.
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t*>(native(path).utf16()),
                    GENERIC_READ | (writes ? GENERIC_WRITE : 0),
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failed(QStringLiteral("%1: %2").arg(native(path), systemText(GetLastError())));
    BY_HANDLE_FILE_INFORMATION info{};
    // Checked again on the handle itself, since the file may have become a reparse point after
    // isLink looked.
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        return failed(linkRefusal(path));
    }
    // From here on the descriptor owns the handle and is closed through _close; before this,
    // through CloseHandle.
    const int fd = _open_osfhandle(intptr_t(h), (writes ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return failed(QStringLiteral("%1: cannot be opened").arg(native(path)));
    }
#else
    int flags = O_NOFOLLOW | O_CLOEXEC;
    if (writes) {
        // unixMode takes effect only when O_CREAT makes a new file, and the umask still applies to
        // it.
        flags |= (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
        flags |= O_CREAT;
        if (mode & QIODevice::NewOnly) flags |= O_EXCL;
        if (mode & QIODevice::Truncate) flags |= O_TRUNC;
        if (mode & QIODevice::Append) flags |= O_APPEND;
    } else {
        flags |= O_RDONLY;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), flags, unixMode);
    if (fd < 0) {
        // O_NOFOLLOW makes a link put there after isLink fail with ELOOP, which gets the same
        // refusal.
        if (errno == ELOOP) return failed(linkRefusal(path));
        return failed(QStringLiteral("%1: %2").arg(native(path),
                                                   QString::fromLocal8Bit(std::strerror(errno))));
    }
#endif
    // Qt takes the open file: the mode it is told must not reopen it.
    QIODevice::OpenMode qtMode = mode & ~(QIODevice::NewOnly | QIODevice::Truncate);
    // With AutoCloseHandle the QFile closes fd itself once open succeeds; only on failure is it
    // closed here.
    if (!file.open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
#ifdef Q_OS_WIN
        _close(fd);
#else
        ::close(fd);
#endif
        return failed(QStringLiteral("%1: %2").arg(native(path), file.errorString()));
    }
#ifdef Q_OS_WIN
    // The Windows descriptor carries no append flag, so Append only places the first write at the
    // end as it stands now.
    if (mode & QIODevice::Append) file.seek(file.size());
#endif
    return true;
}

bool openRegular(QFile& file, const QString& path, QString* error)
{
    auto failed = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
#ifdef Q_OS_WIN
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(native(path), file.errorString()));
    // A pipe, console or device opens just as well, so the handle's type is checked and only a
    // disk file is kept.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != FILE_TYPE_DISK) {
        file.close();
        return failed(QStringLiteral("%1 is not a regular file").arg(native(path)));
    }
    return true;
#else
    // Not waiting for a writer a FIFO may never get.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(QStringLiteral("%1: %2").arg(native(path),
                                                   QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // fstat on the open descriptor examines the very file that was opened, not a name that could
    // change meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(QStringLiteral("%1 is not a regular file").arg(native(path)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // O_NONBLOCK was cleared just before, so reads through the QFile wait as usual.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(QStringLiteral("%1: %2").arg(native(path), file.errorString()));
    }
    return true;
#endif
}

bool sync(QFile& file)
{
    // flush must come first: it moves Qt's buffer to the system, which fsync then writes to the
    // device.
    if (!file.flush()) return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void syncFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    (void)folder;
#else
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is left unsynced without a report.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#endif
}

QString lastReason(const QFile& file, const QString& path)
{
    // Qt says "Unknown error" for some failed writes: a full disk is said
    // as such, with where it is.
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    // Under 64 KiB (65,536 bytes) free counts as full: with 10,000 bytes left, the text names the
    // volume's root after "no space left on".
    if (volume.isValid() && volume.bytesAvailable() < 64 * 1024)
        return QStringLiteral("no space left on %1").arg(native(volume.rootPath()));
    return file.errorString();
}

} // namespace zelvaro::recordfiles
