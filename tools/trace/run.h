// Running a checked script on the state: key events through the key handler, ticks, and a
// CSV row after each tick when rows are wanted. Portable.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/state.h"
#include "tools/trace/output.h"
#include "tools/trace/script.h"

struct RunResult {
    std::uint64_t ticks = 0; // ticks run
    bool quit = false;       // ended by Esc before the end of the script
};

// Runs the commands in order. With rows, writes the header first and a row after every tick;
// stops early when that output fails. Esc ends the run at its event, as it ends the program.
RunResult run_commands(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows);
