// The native program's answer to a display that goes away under it (the X server ends, the
// client is killed as xkill does, another client destroys the window): Xlib ends the process
// from inside whatever call first sees the lost connection or the refused request, with a
// message of its own over several lines. With these handlers installed, that call runs
// `finish` instead (which completes what the program was writing and says so in one line,
// given what happened) and the process ends with `status`. X11 body: display_loss_x11.cpp
// (XSetIOErrorHandler, XSetErrorHandler, which SDL's own short traps of errors set aside and
// restore); elsewhere display_loss_none.cpp, which installs nothing.
#pragma once

namespace rollvex {

// Installs the handler once the display is open; finish must not return to Xlib (it is
// called at most once, and the process ends right after it).
void on_display_loss(void (*finish)(const char* what), int status);

} // namespace rollvex
