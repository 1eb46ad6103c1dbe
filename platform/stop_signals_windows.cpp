// The stop signals on Windows: a console's Ctrl+C and Ctrl+Break set the flag, and the handler
// returns at once so that the loop ends in order. Closing the console, log-off and shut-down
// go on to the default handler, which ends the process (Windows allows no delay there).
#include "platform/stop_signals.h"

#include <windows.h>

namespace rollvex {

namespace {

volatile LONG stop_flag = 0;

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    InterlockedExchange(&stop_flag, 1);
    return TRUE; // handled: the process is not ended by the default handler
}

} // namespace

bool install_stop_signals() {
    return SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

bool stop_requested() {
    return InterlockedCompareExchange(&stop_flag, 0, 0) != 0;
}

} // namespace rollvex
