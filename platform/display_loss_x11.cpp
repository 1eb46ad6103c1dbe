// A lost X connection: the program's own ending instead of Xlib's.
#include "platform/display_loss.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace rollvex {

namespace {

void (*finish_program)() = nullptr;
int exit_status = 1;

// Xlib calls this once the connection is gone; returning would let Xlib end the process
// itself, so it ends here, without running the exit handlers that might talk to the display.
int on_io_error(Display*) {
    if (finish_program != nullptr) {
        finish_program();
    }
    std::_Exit(exit_status);
}

} // namespace

void on_display_loss(void (*finish)(), int status) {
    finish_program = finish;
    exit_status = status;
    XSetIOErrorHandler(on_io_error);
}

} // namespace rollvex
