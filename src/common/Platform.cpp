/*
 * Collects the startup steps that differ by operating system, each picking its branch at compile
 * time. Most are one-shot process settings: the umask, crash dumps, the running mutex and
 * environment variables. The rest answer questions about the session or a folder's permissions,
 * name the guide, or rewrite help text for the local shell. Only the compiled pattern in
 * forThisShell and the mutex handle left open by announceRunning outlive a call.
 */
#include "common/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
// (after windows.h)
#include <sddl.h>
#include <shellapi.h>
#endif

namespace zelvaro::platform {

bool canShowWindows(QByteArray* why)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // With none of the three set there is nowhere to draw; a chosen QT_QPA_PLATFORM counts as
    // enough, since a platform such as offscreen needs no display.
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

// Reads the mask by setting it to 0, then restores it without the group bits: a mask of 022
// becomes 022 & ~070 = 002, so files made afterwards may be group-writable.
void shareCreatedFilesWithGroup()
{
#ifdef Q_OS_UNIX
    ::umask(::umask(0) & ~mode_t(S_IRWXG));
#endif
}

QStringList commandLineArguments(int argc, char** argv)
{
    QStringList out;
#ifdef Q_OS_WIN
    int n = 0;
    // CommandLineToArgvW returns one block that LocalFree releases; when it fails, argv decoded by
    // the locale is used as on other platforms.
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; ++i)
            out << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        return out;
    }
#endif
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

void setEnvironmentVariable(const char* name, const QString& value)
{
#ifdef Q_OS_WIN
    _wputenv_s(QString::fromLatin1(name).toStdWString().c_str(), value.toStdWString().c_str());
#else
    qputenv(name, QFile::encodeName(value));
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
    // A setgid folder gives files created in it the folder's group; a folder that cannot be
    // stat'ed counts as not shared.
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & S_ISGID);
#else
    Q_UNUSED(folder);
    return false;
#endif
}

QString localGuidePath()
{
#ifdef Q_OS_WIN
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("README.txt"));
#else
    return QStringLiteral(ZELVARO_DOC_DIR "/README");
#endif
}

QString guideName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("README.txt beside the program");
#else
    return QStringLiteral("zelvaro-hazmat(1)");
#endif
}

QString forThisShell(QString text)
{
#ifdef Q_OS_WIN
    // Matches $ZELVARO_HOME and an optional path up to whitespace, a comma or a closing
    // parenthesis: "see $ZELVARO_HOME/logs/run.log, then" becomes "see
    // %ZELVARO_HOME%\logs\run.log, then", the captured "/logs/run.log" turned to backslashes.
    static const QRegularExpression variable(QStringLiteral("\\$ZELVARO_HOME(/[^\\s,)]*)?"));
    QString out;
    qsizetype from = 0;
    for (auto it = variable.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous match and this one unchanged; the tail after the
        // last match is added on return.
        out += QStringView(text).sliced(from, m.capturedStart() - from);
        out += QStringLiteral("%ZELVARO_HOME%") + QDir::toNativeSeparators(m.captured(1));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
#else
    return text;
#endif
}

void announceRunning()
{
#ifdef Q_OS_WIN
    // Everyone may wait on it (an installer run by an administrator opens it
    // to see whether any user's copy runs); it is never released by hand.
    static const wchar_t* const access = L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    // When the access text cannot be converted, the mutex gets the default security instead.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(access, SDDL_REVISION_1, &descriptor,
                                                             nullptr))
        attributes.lpSecurityDescriptor = descriptor;
    // The returned handle is neither kept nor closed, so the mutex stays held until the process
    // ends.
    CreateMutexExW(&attributes, L"Global\\ZelvaroHazmatRunning", 0, SYNCHRONIZE);
    if (descriptor) LocalFree(descriptor);
#endif
}

bool folderClosedToUser(const QString& folder)
{
#ifdef Q_OS_UNIX
    // isDir succeeds because the parent can be listed, while failing X_OK (search) means nothing
    // inside can be reached.
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), X_OK) != 0;
#elif defined(Q_OS_WIN)
    // The folder is seen (its parent lists it) but may not be listed.
    const std::wstring path = QDir::toNativeSeparators(folder).toStdWString();
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all; FILE_LIST_DIRECTORY asks for
    // exactly the right to list it.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    // Only a refusal counts as closed; a missing folder or any other failure gives false.
    return GetLastError() == ERROR_ACCESS_DENIED;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

QString homeAccessAdvice()
{
#ifdef Q_OS_WIN
    // The installer's access list grants Administrators only to an elevated
    // program: an administrator started from the Start menu needs the group.
    return QStringLiteral("ask to be added to \"Zelvaro hazmat users\", then sign in again "
                          "(administrators too: their access counts only for a program run "
                          "as administrator)");
#else
    return QStringLiteral("is this user in its group? a new login is needed after adduser");
#endif
}

} // namespace zelvaro::platform
