#pragma once

#include <QString>
#include <memory>

namespace zelvaro {

class HostConnection;

// One update run a library, whichever PC starts it: a lock on the host that
// every PC sees, taken for the run's whole length and freed with the
// connection that holds it, so a killed run or a pulled cable never leaves
// it held. It touches none of the ERP's tables.
//
// On IBM i the lock is an object lock (*EXCLRD) on the data area ZHRUNLOCK
// of the library, taken by ALCOBJ through a connection of its own: a lock
// of that connection's job, which ends with it; the data area's text names
// the holder (workstation, process, since), which the refused read. The
// data area is made at the first run (CRTDTAARA needs *ADD authority on the
// library; an administrator can make it instead:
// CRTDTAARA DTAARA(<library>/ZHRUNLOCK) TYPE(*CHAR) LEN(200)).
//
// On the embedded host the same is a file of the system's folder,
// <library>.runlock (an SQLite file), held in an exclusive SQLite transaction by the
// process (the operating system frees it when the process ends), with the
// holder beside it in <library>.runlock.txt.
class HostRunLock {
public:
    enum class Result { Taken, Busy, Failed };

    HostRunLock();
    ~HostRunLock();
    HostRunLock(const HostRunLock&) = delete;
    HostRunLock& operator=(const HostRunLock&) = delete;

    // Takes the lock of the library `session` is connected to (an SQLite
    // host's in its folder; an IBM i's through a connection of its own).
    Result acquire(const HostConnection& session);
    void release();
    bool held() const;
    // Why it was not taken: for Busy, the holder ("Another update run of
    // CO01DATA is in progress on PC-07 (process 4711, since 02:30) …").
    const QString& message() const { return m_message; }

    // This PC's name as the lock's holder names it.
    static QString workstation();

private:
    struct Held;
    std::unique_ptr<Held> m_held;
    QString m_message;
};

} // namespace zelvaro
