// The trace tool's command line: the options, the frame size and the usage text. Portable.
#pragma once

#include <string>
#include <string_view>

#include "drive/frame_size.h"
#include "drive/timing.h"

namespace rollvex {

struct TraceOptions {
    bool help = false;
    bool version = false;
    bool frame = false; // a frame size was given
    int frame_width = 0;
    int frame_height = 0;
    bool script_named = false; // a script operand was given (it may be the empty name)
    std::string script_path;   // "-" or not named: standard input
    bool car = false;          // --car: the car type from a file
    std::string car_path;
    bool png = false; // --png: the last tick's picture as a PNG file
    std::string png_path;
    bool video = false; // --video: every tick's picture, encoded into a video file
    std::string video_path;
};

// True when the frame's operations go to standard output: --frame without a picture file.
inline bool lists_frame(const TraceOptions& options) {
    return options.frame && !options.png && !options.video;
}

// True when CSV rows are written: neither a frame listing nor a picture file is asked for.
inline bool writes_rows(const TraceOptions& options) {
    return !options.frame && !options.png && !options.video;
}

// The arguments after the program name. False and a message for an unknown option, a missing
// or bad value, an option given twice, or more than one script.
bool parse_arguments(int argc, const char* const argv[], TraceOptions& options,
                     std::string& message);

// What --help prints.
std::string usage_text();

// What --version prints.
std::string version_text();

} // namespace rollvex
