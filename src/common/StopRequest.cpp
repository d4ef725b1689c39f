#include "common/StopRequest.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zelvaro {

namespace {
volatile std::sig_atomic_t requested = 0;

#ifdef _WIN32
// Ctrl+C, Ctrl+Break, the console closed, log-off and shutdown: noted as
// SIGINT (Ctrl+C) or SIGTERM (the rest). Windows ends the process when the
// handler returns from the last three: it waits, while the run stops at its
// next statement and the program exits by itself.
BOOL WINAPI noteConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        requested = SIGINT;
        return TRUE;
    case CTRL_BREAK_EVENT:
        requested = SIGTERM;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        requested = SIGTERM;
        Sleep(event == CTRL_CLOSE_EVENT ? 4500 : 15000);
        return TRUE;
    default:
        return FALSE;
    }
}
#else
extern "C" void noteSignal(int signal)
{
    requested = signal;
}
#endif
} // namespace

void StopRequest::installHandlers()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
#else
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, noteSignal);
    std::signal(SIGINT, noteSignal);
#endif
}

int StopRequest::signal()
{
    return requested;
}

void StopRequest::set(int signal)
{
    requested = signal;
}

} // namespace zelvaro
