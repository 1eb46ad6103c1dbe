// One timer event of the Windows program on its back buffer.
#pragma once

#include "display/surface.h"
#include "programs/windows/back_buffer.h"
#include "sim/state.h"

namespace rollvex {

// Without a buffer (before the first resize, while minimised, after a failed build) nothing
// happens, the simulation included, and the result is false. Otherwise the portable timer event
// fills the frame's list, which is then replayed onto the buffer's device context.
bool run_frame(AppState& state, DrawingSurface& frame, BackBuffer& buffer);

} // namespace rollvex
