/*
 * Keeps one process-wide tally of nanoseconds per phase in a Clock made on first use. enter()
 * charges the time since the last switch to the phase that was counting, then makes the new one
 * current, so a nested Scope pauses the outer phase and resumes it on exit. milliseconds() and
 * split() first charge the open interval, so their figures reach the present.
 */
#include "common/RunClock.h"

Q_LOGGING_CATEGORY(lcTiming, "zelvaro.timing", QtWarningMsg)

namespace zelvaro {

namespace {
struct Clock {
    Clock() { timer.start(); }
    QElapsedTimer timer; // from the program's start
    qint64 spent[RunClock::Phases] = {};
    qint64 since = 0; // when the counting phase was entered (ns)
    RunClock::Phase current = RunClock::StartUp;
};

Clock& clock()
{
    static Clock c;
    return c;
}
} // namespace

void RunClock::start()
{
    // Touching the static makes the clock and starts its timer here, so start-up is measured from
    // this call rather than from the first phase switch.
    clock();
}

void RunClock::startUpEnded()
{
    // Acts only while start-up is still counting; a later call leaves the current phase alone.
    if (clock().current == StartUp) enter(Other);
}

RunClock::Phase RunClock::enter(Phase phase)
{
    Clock& c = clock();
    const qint64 now = c.timer.nsecsElapsed();
    // E.g. Read entered at 5 ms and Write at 12 ms: Read gains 7 ms here.
    c.spent[c.current] += now - c.since;
    c.since = now;
    const Phase was = c.current;
    c.current = phase;
    return was;
}

qint64 RunClock::milliseconds(Phase phase)
{
    enter(clock().current); // brings the counting phase up to now
    return clock().spent[phase] / 1000000;
}

QString RunClock::split()
{
    const qint64 total = clock().timer.elapsed();
    return QStringLiteral("start-up %1 ms, read views %2 ms, source %3 ms, write %4 ms, change "
                          "report %5 ms, compare and the rest %6 ms; total %7 ms")
        .arg(milliseconds(StartUp))
        .arg(milliseconds(Read))
        .arg(milliseconds(Source))
        .arg(milliseconds(Write))
        .arg(milliseconds(Report))
        .arg(milliseconds(Other))
        .arg(total);
}

} // namespace zelvaro
