#include "common/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zelvaro::platform {

bool canShowWindows(QByteArray* why)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        *why = "no display";
        return false;
    }
#else
    Q_UNUSED(why);
#endif
    return true;
}

QByteArray batchPlatform()
{
#ifdef Q_OS_WIN
    return {};
#else
    return "offscreen";
#endif
}

void shareCreatedFilesWithGroup()
{
#ifdef Q_OS_UNIX
    ::umask(::umask(0) & ~mode_t(S_IRWXG));
#endif
}

void keepMemoryOutOfCrashFiles()
{
#if defined(Q_OS_LINUX)
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#elif defined(Q_OS_WIN)
    // No error box waiting for a user who is not there, and no fault
    // report (with its memory dump) offered for the crashed process.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
}

bool folderSharedWithGroup(const QString& folder)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISGID);
#else
    Q_UNUSED(folder);
    return false;
#endif
}

bool folderClosedToUser(const QString& folder)
{
#ifdef Q_OS_UNIX
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), X_OK) != 0;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

} // namespace zelvaro::platform
