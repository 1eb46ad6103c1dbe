// Ctrl+C and SIGTERM from a terminal end the program as closing the window does, so that the
// recorded files are completed: the signal only sets a flag that the event loop reads.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. False when the system refuses.
bool install_stop_signals();

// True once one of those signals has arrived.
bool stop_requested();
