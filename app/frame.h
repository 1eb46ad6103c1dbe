// The work of one timer event on the back buffer: clear it, advance the simulation, draw.
#pragma once

#include "app/back_buffer.h"
#include "sim/state.h"

// Clears the buffer to white, ticks the simulation once and draws the frame at the buffer's
// size. Without a buffer (before the first resize, while minimised, after a failed build)
// nothing happens, the simulation included, and the result is false.
bool run_timer_event(AppState& state, BackBuffer& buffer);
