// The native program's answer to a display that goes away under it (the X server ends, the
// client is killed as xkill does): Xlib ends the process from inside whatever call first sees
// the lost connection, with a two-line message of its own. With this handler installed, that
// call runs `finish` instead (which completes what the program was writing and says so in one
// line) and the process ends with `status`. X11 body: display_loss_x11.cpp (XSetIOErrorHandler);
// elsewhere display_loss_none.cpp, which installs nothing.
#pragma once

namespace rollvex {

// Installs the handler once the display is open; finish must not return to Xlib (it is
// called at most once, and the process ends right after it).
void on_display_loss(void (*finish)(), int status);

} // namespace rollvex
