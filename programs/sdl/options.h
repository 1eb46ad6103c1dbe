// The native program's command line.
#pragma once

#include <string>

#include "drive/timing.h"

namespace rollvex {

// The window's client size when --size does not give one: the Windows program's picture at
// the size its tests and the trace tool use for a frame.
constexpr int default_window_width = default_picture_width;
constexpr int default_window_height = default_picture_height;

struct SdlOptions {
    int width = default_window_width; // client size asked for, in window units
    int height = default_window_height;
    std::string record_path; // empty: no recording
    std::string csv_path;    // empty: no rows
    std::string replay_path; // empty: no replay
};

// Reads the arguments. False when the program must end now, with the exit status: 0 after
// --help or --version (printed on standard output), 2 after a message on standard error for an
// unknown option, a missing or bad value, or two outputs with one name.
bool parse_options(int argc, char** argv, SdlOptions& options, int& exit_status);

} // namespace rollvex
