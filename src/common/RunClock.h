#pragma once

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcTiming)

namespace zelvaro {

// Where the program's time goes: its start-up (until the unattended job
// begins), reading the host's tables, its source (the label libraries or
// the service), writing to the host, its change report, and the rest
// (comparing, deciding). Each moment counts
// for one phase only: a phase entered inside another pauses the outer one.
// For the benchmarks: the batch run prints the split under the logging
// category zelvaro.timing (QT_LOGGING_RULES="zelvaro.timing.info=true").
// One thread, the program's own.
class RunClock {
public:
    enum Phase { Other, StartUp, Read, Source, Write, Report, Phases };

    // Counts the time until it ends for its phase.
    class Scope {
    public:
        explicit Scope(Phase phase) : m_outer(RunClock::enter(phase)) {}
        ~Scope() { RunClock::enter(m_outer); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Phase m_outer;
    };

    // Starts the clock at the program's start, in its start-up.
    static void start();
    // The unattended job begins: start-up is over.
    static void startUpEnded();
    // The milliseconds of each phase so far.
    static qint64 milliseconds(Phase phase);
    // "start-up 90 ms, read views 120 ms, source 300 ms, write 900 ms,
    // change report 80 ms, compare and the rest 400 ms; total 1890 ms".
    static QString split();

private:
    // Makes `phase` the counting one; returns the one it was.
    static Phase enter(Phase phase);
};

} // namespace zelvaro
