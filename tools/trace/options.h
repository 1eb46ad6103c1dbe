// The trace tool's command line: the options, the frame size and the usage text. Portable.
#pragma once

#include <string>
#include <string_view>

// Largest frame width or height, in pixels: four times a large monitor, and small enough that
// every pixel coordinate of the picture stays far inside an int.
constexpr int max_frame_side = 16384;

// The picture's size for --png and --video when --frame does not give one: the window's
// opening size.
constexpr int default_picture_width = 800;
constexpr int default_picture_height = 600;

// Video frames per second: one per tick, at the window's 16 ms per tick. Text, as both the
// encoder's command line and the help take it.
constexpr const char* video_frame_rate = "62.5";

// What --version prints after the program name. Raised with every change of the options, the
// columns or the script language.
constexpr const char* trace_version = "2.0";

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

// WIDTHxHEIGHT (or WIDTHXHEIGHT): two whole decimal numbers from 1 to max_frame_side.
bool parse_frame_size(std::string_view text, int& width, int& height, std::string& message);

// The arguments after the program name. False and a message for an unknown option, a missing
// or bad value, an option given twice, or more than one script.
bool parse_arguments(int argc, const char* const argv[], TraceOptions& options,
                     std::string& message);

// What --help prints.
std::string usage_text();

// What --version prints.
std::string version_text();
