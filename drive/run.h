// Running a checked script on the state: key events through the key handler, ticks, and a
// CSV row after each tick when rows are wanted. Portable.
#pragma once

#include <cstdint>
#include <vector>

#include "display/surface.h"
#include "drive/output.h"
#include "drive/script.h"
#include "sim/state.h"

namespace rollvex {

struct RunResult {
    std::uint64_t ticks = 0; // ticks run
    bool quit = false;       // ended by Esc before the end of the script
    bool stopped = false;    // ended because the frames' receiver failed
};

// The pictures of a run: each tick goes through the timer event that the window's shell runs
// (clear, tick, draw), so that frame holds what the window shows after the tick.
struct TickFrames {
    int width = 0; // the view, in pixels; both sides at least 1
    int height = 0;
    DrawingSurface frame; // the last tick's operations
    // False: a tick only ticks, and the frame is drawn from the state it left only when key
    // events follow or the run ends, so that after_tick sees an earlier frame; for a run whose
    // last frame alone is wanted.
    bool every_tick = true;
    // Called after each tick with the frame, when set; false ends the run (stopped).
    bool (*after_tick)(void* context, const DrawingSurface& frame, std::uint64_t tick) = nullptr;
    void* context = nullptr;
};

// Runs the commands in order. With rows, writes the header first and a row after every tick;
// stops early when that output fails. Esc ends the run at its event, as it ends the program.
RunResult run_commands(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows);

// The same with every tick drawn into frames (rows as above, or null).
RunResult run_commands(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows,
                       TickFrames& frames);

// Ticks in the commands, Esc not taken into account: the most a run can draw.
std::uint64_t script_ticks(const std::vector<Command>& commands);

} // namespace rollvex
