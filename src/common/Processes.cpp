/*
 * Starts and watches programs outside this process, and reports this process's peak memory. A
 * StartedProgram is made only through start, which gives it the child's id and, on Windows, a
 * handle that the destructor closes. running then polls that handle, or elsewhere asks
 * isProcessAlive about the id. reachTestPoint reads its environment variable once and ends the
 * process outright when a step's name matches.
 */
#include "common/Processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h.
#include <psapi.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>
#endif

namespace zelvaro {

bool isProcessAlive(qint64 pid)
{
    // Zero and negative ids are refused before kill, which would otherwise address a process group
    // rather than one process.
    if (pid <= 0) return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // A process that exists but belongs to another user cannot be opened: access denied counts as
    // alive.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
#else
    // Signal 0 only checks the target: success, or EPERM (it exists but is not ours), means alive.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

std::unique_ptr<StartedProgram> StartedProgram::start(const QString& path, QString* why)
{
    std::unique_ptr<StartedProgram> p(new StartedProgram());
    auto failed = [&](const QString& reason) {
        if (why) *why = reason;
        return nullptr;
    };
#ifdef Q_OS_WIN
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS keeps the child's handle for running(); NO_UI keeps the shell from showing
    // its own error box.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info) || !info.hProcess) {
        const DWORD code = GetLastError();
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                           FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        const QString reason = text ? QString::fromWCharArray(text).trimmed()
                                    : QStringLiteral("system error %1").arg(code);
        if (text) LocalFree(text);
        return failed(reason);
    }
    p->m_handle = info.hProcess;
    p->m_pid = qint64(GetProcessId(info.hProcess));
#else
    QProcess process;
    process.setProgram(path);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Checked before starting, so the reason names what is wrong with the file instead of
    // QProcess's more general start error.
    if (!QFileInfo::exists(path)) return failed(QStringLiteral("the file does not exist"));
    if (!QFileInfo(path).isExecutable())
        return failed(QStringLiteral("the file is not a program this user may run"));
    if (!process.startDetached(&p->m_pid) || p->m_pid <= 0) return failed(process.errorString());
#endif
    return p;
}

void reachTestPoint(const char* step)
{
    // Read once per process; when unset or empty, no step ever matches.
    static const QByteArray wanted = qgetenv("ZELVARO_TEST_KILL_AT");
    if (wanted.isEmpty() || wanted != step) return;
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), 137);
#else
    ::raise(SIGKILL);
#endif
}

StartedProgram::~StartedProgram()
{
#ifdef Q_OS_WIN
    if (m_handle) CloseHandle(m_handle);
#endif
}

bool StartedProgram::running() const
{
#ifdef Q_OS_WIN
    DWORD code = 0;
    return m_handle && GetExitCodeProcess(m_handle, &code) && code == STILL_ACTIVE;
#else
    return isProcessAlive(m_pid);
#endif
}

qint64 peakMemoryBytes()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return qint64(counters.PeakWorkingSetSize);
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    // ru_maxrss is taken as kilobytes, so 2048 becomes 2,097,152 bytes.
    return qint64(usage.ru_maxrss) * 1024;
#endif
}

} // namespace zelvaro
