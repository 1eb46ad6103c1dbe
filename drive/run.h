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
    bool stopped = false;    // ended by the stop question or the frames' receiver
};

// What a run hands on besides the state it leaves. All optional.
struct RunOutputs {
    // With rows: the CSV header first and a row after every tick; the run stops early when
    // that output fails.
    OutputBuffer* rows = nullptr;
    bool header = true;           // the header before the rows: false to continue a CSV
    std::uint64_t first_tick = 0; // ticks before this run: the tick column counts on from here
    // The state the window showed at its last timer event: the one after the last tick,
    // before any key events after it (the start-up state when no tick ran). A copy is taken
    // only where key events follow a tick, and at the end.
    AppState* shown = nullptr;
    // Asked after every tick: true ends the run there (stopped), as an interruption does.
    bool (*stop)() = nullptr;
    // Called after every tick with its number (counted on from first_tick) and the state, for
    // a caller that keeps the rows as values instead of text.
    void (*row)(void* context, std::uint64_t tick, const AppState& state) = nullptr;
    void* row_context = nullptr;
};

// Every tick drawn as the window's timer event draws it (clear, tick, draw), for a run that
// wants each frame (a video).
struct TickFrames {
    int width = 0; // the view, in pixels; both sides at least 1
    int height = 0;
    DrawingSurface frame; // the last tick's operations
    // Called after each tick with the frame; false ends the run (stopped).
    bool (*after_tick)(void* context, const DrawingSurface& frame, std::uint64_t tick) = nullptr;
    void* context = nullptr;
};

// Runs the commands in order through one replay cursor. Esc ends the run at its event, as it
// ends the program. frames, when not null, gets every tick's frame.
RunResult run_commands(AppState& state, const std::vector<Command>& commands,
                       const RunOutputs& outputs, TickFrames* frames = nullptr);

// The same with only rows (or null).
inline RunResult run_commands(AppState& state, const std::vector<Command>& commands,
                              OutputBuffer* rows) {
    RunOutputs outputs;
    outputs.rows = rows;
    return run_commands(state, commands, outputs);
}

// Ticks in the commands, Esc not taken into account: the most a run can draw.
std::uint64_t script_ticks(const std::vector<Command>& commands);

} // namespace rollvex
