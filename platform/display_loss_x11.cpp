// A lost X connection or a request the server refused: the program's own ending instead of
// Xlib's.
#include "platform/display_loss.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace rollvex {

namespace {

void (*finish_program)(const char*) = nullptr;
int exit_status = 1;

// Ends here, without the exit handlers that might talk to the display again.
[[noreturn]] void end(const char* what) {
    if (finish_program != nullptr) {
        finish_program(what);
    }
    std::_Exit(exit_status);
}

// Xlib calls this once the connection is gone; returning would let Xlib end the process.
int on_io_error(Display*) {
    end("the X connection was lost");
}

// Outside SDL's own traps every X error ends the program, as Xlib's default handler does: the
// usual one here is a window destroyed by another client (BadWindow).
int on_error(Display* display, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    const std::string what = std::string("the X server refused a request: ") + text;
    end(what.c_str());
}

} // namespace

void on_display_loss(void (*finish)(const char*), int status) {
    finish_program = finish;
    exit_status = status;
    XSetIOErrorHandler(on_io_error);
    XSetErrorHandler(on_error);
}

} // namespace rollvex
