// Ctrl+C and SIGTERM from a terminal end the program as closing the window does, so that the
// recorded files are completed: the signal only sets a flag that the event loop reads. POSIX
// body: stop_signals_posix.cpp (sigaction); Windows body: stop_signals_windows.cpp (the
// console's Ctrl+C and Ctrl+Break through SetConsoleCtrlHandler).
#pragma once

namespace rollvex {

// Installs the handlers (SIGINT, SIGTERM and SIGHUP on POSIX, where SIGPIPE is ignored too).
// False when the system refuses.
bool install_stop_signals();

// True once one of those signals has arrived.
bool stop_requested();

} // namespace rollvex
