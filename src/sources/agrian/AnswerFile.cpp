/*
 * Writes a service answer to disk and refuses to write through a symbolic link or, on Windows, any
 * reparse point. Replace goes through QSaveFile. The in-place path opens the file with a flag that
 * itself refuses links: O_NOFOLLOW on Unix, and FILE_FLAG_OPEN_REPARSE_POINT with an attribute
 * check on Windows. A link that appears between the first check and the open is therefore still
 * not followed. Each failure throws SourceError naming the path.
 */
#include "sources/agrian/AnswerFile.h"

#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zelvaro {

namespace {

[[noreturn]] void refuseLink(const QString& path)
{
    throw SourceError(QStringLiteral("%1 is a symbolic link: answer files are never written "
                                     "through a link, so it was left as it is (remove it to "
                                     "let the answer be stored).")
                          .arg(QDir::toNativeSeparators(path)));
}

[[noreturn]] void failWrite(const QString& path, const QString& why)
{
    throw SourceError(
        QStringLiteral("Unable to write %1: %2").arg(QDir::toNativeSeparators(path), why));
}

} // namespace

namespace {

// A symbolic link, junction or other reparse point in the file's place.
bool isLink(const QString& path)
{
#ifdef Q_OS_WIN
    const DWORD attributes = GetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
    // A failed attribute read counts as no link, so a file that does not yet exist can still be
    // created.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return QFileInfo(path).isSymLink();
#endif
}

} // namespace

void writeAnswerFile(const QString& path, const QByteArray& bytes, AnswerWrite how)
{
    if (isLink(path)) refuseLink(path);
    if (how == AnswerWrite::Replace) {
        QSaveFile file(path);
        // Without the direct-write fallback, a temporary file that cannot be created fails the
        // write instead of writing straight into the target.
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            failWrite(path, file.errorString());
        return;
    }
#ifdef Q_OS_UNIX
    // A link made after the check above is still not followed.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // ELOOP is what O_NOFOLLOW reports when the last path component is a symbolic link, so
        // that case gets the link message rather than a system error text.
        if (errno == ELOOP) refuseLink(path);
        failWrite(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    QFile file;
    // AutoCloseHandle hands the descriptor to QFile, which closes it when `file` is destroyed.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failWrite(path, file.errorString());
    }
#else
    // The file itself, never what a reparse point made after the check
    // above would lead to: opened as the point, refused when it is one.
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                    GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        failWrite(path, QStringLiteral("Windows error %1").arg(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    // Opened as the point itself, a reparse point still carries the attribute, so the check is
    // made on the handle rather than the path.
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        refuseLink(path);
    }
    // OPEN_ALWAYS keeps an existing file's contents, so the file is cut at the current position,
    // which is its start, before writing.
    SetEndOfFile(h); // truncated (it stands at its start)
    // Once this succeeds the descriptor owns the handle; before that, the handle has to be closed
    // directly.
    const int fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd < 0) CloseHandle(h);
        failWrite(path, file.errorString());
    }
#endif
    // flush pushes QFile's buffer to the descriptor; the descriptor is closed when `file` is
    // destroyed.
    if (file.write(bytes) != bytes.size() || !file.flush()) failWrite(path, file.errorString());
}

} // namespace zelvaro
