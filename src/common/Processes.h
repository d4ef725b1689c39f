#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace zelvaro {

// Whether a process of this machine with this id is alive. A process of
// another user counts as alive (it cannot be looked into, and must not be
// cleaned up after).
bool isProcessAlive(qint64 pid);

// A program started on its own (it outlives this process), to wait for: on
// Windows through ShellExecuteExW and its process handle (GetExitCodeProcess),
// elsewhere detached, watched by its process id.
class StartedProgram {
public:
    // Nothing when the program cannot be started; then `why` says the
    // system's reason.
    static std::unique_ptr<StartedProgram> start(const QString& path, QString* why = nullptr);
    ~StartedProgram();
    bool running() const;

private:
    StartedProgram() = default;
    qint64 m_pid = 0;
    void* m_handle = nullptr; // Windows: the process handle
};

// For the tests of what a kill leaves: when ZELVARO_TEST_KILL_AT names this
// step, the process is killed here at once, as SIGKILL or a power loss
// would end it (no handler, no flush). Nothing otherwise.
void reachTestPoint(const char* step);

// The most memory this process has held (its peak resident or working set
// size), in bytes; 0 when the system does not tell.
qint64 peakMemoryBytes();

} // namespace zelvaro
