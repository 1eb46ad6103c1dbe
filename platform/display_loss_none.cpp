// No X11 (macOS, a build without Xlib): a display lost there ends the program as SDL does.
#include "platform/display_loss.h"

namespace rollvex {

void on_display_loss(void (*)(const char*), int) {}

} // namespace rollvex
