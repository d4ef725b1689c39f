#pragma once

#include <QtGlobal>

namespace zelvaro {

// Whether a process of this machine with this id is alive. A process of
// another user counts as alive (it cannot be looked into, and must not be
// cleaned up after).
bool isProcessAlive(qint64 pid);

} // namespace zelvaro
