// The trace tool's command line: the options, the frame size and the usage text. Portable.
#pragma once

#include <string>
#include <string_view>

// Largest frame width or height, in pixels: four times a large monitor, and small enough that
// every pixel coordinate of the picture stays far inside an int.
constexpr int max_frame_side = 16384;

struct TraceOptions {
    bool help = false;
    bool frame = false; // print the frame's drawing operations instead of CSV rows
    int frame_width = 0;
    int frame_height = 0;
    std::string script_path; // empty or "-": standard input
};

// WIDTHxHEIGHT (or WIDTHXHEIGHT): two whole decimal numbers from 1 to max_frame_side.
bool parse_frame_size(std::string_view text, int& width, int& height, std::string& message);

// The arguments after the program name. False and a message for an unknown option, a missing
// or bad frame size, or more than one script.
bool parse_arguments(int argc, const char* const argv[], TraceOptions& options,
                     std::string& message);

// What --help prints.
std::string usage_text();
