#pragma once

#include <QtGlobal>

namespace zelvaro {

// Whether a process of this machine with this id is alive. A process of
// another user counts as alive (it cannot be looked into, and must not be
// cleaned up after).
bool isProcessAlive(qint64 pid);

// The most memory this process has held (its peak resident or working set
// size), in bytes; 0 when the system does not tell.
qint64 peakMemoryBytes();

} // namespace zelvaro
