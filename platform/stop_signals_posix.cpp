// The stop signals on POSIX systems (Linux, macOS): sigaction with a flag of sig_atomic_t.
#include "platform/stop_signals.h"

#include <csignal>
#include <initializer_list>

#include <signal.h>

namespace rollvex {

namespace {

volatile std::sig_atomic_t stop_flag = 0;

extern "C" void on_stop_signal(int) {
    stop_flag = 1;
}

} // namespace

bool install_stop_signals() {
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: the loop notices the flag within one timer period anyway.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        ok = sigaction(signal_number, &action, nullptr) == 0 && ok;
    }
    // A reader of standard output that goes away (the end of a pipe into a live plot) gives a
    // write error that the program reports at its end, not an ending that loses its files.
    std::signal(SIGPIPE, SIG_IGN);
    return ok;
}

bool stop_requested() {
    return stop_flag != 0;
}

} // namespace rollvex
