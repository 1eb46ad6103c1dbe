// The trace tool's options and its usage text.
#include "tools/trace/options.h"

#include <cstdint>

#include "tools/trace/script.h"

namespace {

// A side: decimal digits only, at least one, 1 ... max_frame_side (leading zeros allowed).
bool parse_side(std::string_view digits, int& side) {
    std::uint64_t value = 0;
    if (parse_unsigned(digits, 10, max_frame_side, value) != NumberResult::ok || value < 1) {
        return false;
    }
    side = static_cast<int>(value);
    return true;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

bool parse_frame_size(std::string_view text, int& width, int& height, std::string& message) {
    std::size_t x = text.find_first_of("xX");
    int w = 0;
    int h = 0;
    if (x == std::string_view::npos || !parse_side(text.substr(0, x), w) ||
        !parse_side(text.substr(x + 1), h)) {
        message = "bad frame size " + quote_word(text) +
                  " (expected WIDTHxHEIGHT, each a whole number from 1 to " +
                  std::to_string(max_frame_side) + ")";
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool parse_arguments(int argc, const char* const argv[], TraceOptions& options,
                     std::string& message) {
    bool have_script = false;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            if (have_script) {
                message = "more than one script named (" + quote_word(options.script_path) +
                          " and " + quote_word(arg) + ")";
                return false;
            }
            options.script_path = std::string(arg);
            have_script = true;
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--frame" || starts_with(arg, "--frame=")) {
            std::string_view size;
            if (arg == "--frame") {
                if (i + 1 == argc) {
                    message = "--frame needs a size WIDTHxHEIGHT";
                    return false;
                }
                size = argv[++i];
            } else {
                size = arg.substr(8);
            }
            if (options.frame) {
                message = "--frame given more than once";
                return false;
            }
            if (!parse_frame_size(size, options.frame_width, options.frame_height, message)) {
                return false;
            }
            options.frame = true;
        } else {
            message = "unknown option " + quote_word(arg) + " (try --help)";
            return false;
        }
    }
    return true;
}

std::string usage_text() {
    const std::string total = std::to_string(max_total_work);
    return "Usage: rollvex-trace [--frame WIDTHxHEIGHT] [SCRIPT]\n"
           "       rollvex-trace --help\n"
           "\n"
           "Drives the car model without a window and prints what it does. The script is\n"
           "read from the file SCRIPT, or from standard input when no file (or '-') is named.\n"
           "\n"
           "Script: one command per line; '#' starts a comment to the end of the line; blank\n"
           "lines are ignored; words are separated by spaces or tabs (a CR counts as a\n"
           "space, so CR LF files work). Commands and key names are accepted in any case.\n"
           "  key K [N]   N key events of K (default 1); one event is one press or one\n"
           "              release, and the key handler treats both alike\n"
           "  tap K [N]   N taps of K, each a press and a release: 2N events\n"
           "  tick [N]    N ticks (default 1), each what one timer event does to the state\n"
           "K is a name: up down left right shift space insert delete f1 f2 f12 pgup pgdn esc,\n"
           "or a key code in decimal or 0x hex, from 0 to 0xffffffff. Esc ends the run where\n"
           "it occurs, as it ends the program; the rest of the script is not run.\n"
           "\n"
           "The whole script is checked before anything runs. Limits: a count of at most\n" +
           std::to_string(max_count) + "; at most " + total +
           " key events and ticks in all (a run of\nsome hours); at most " +
           std::to_string(max_commands) + " commands; at most " + std::to_string(max_line_bytes) +
           " bytes on a line before any\ncomment.\n"
           "\n"
           "Output without --frame: a CSV header, then one row after every tick:\n"
           "  tick,x,y,vx,vy,heading,angular_velocity,steer_angle,throttle,brake,front_slip,\n"
           "  rear_slip,scale,forward_speed,lateral_speed,yaw_angle,sideslip,slip_front,\n"
           "  slip_rear,lateral_front,lateral_rear,force_x,force_y,torque,trail_count\n"
           "tick counts from 1; x,y and vx,vy are the car's position (m) and velocity (m/s).\n"
           "Single-precision values are printed as %.9g, double-precision ones (yaw_angle,\n"
           "sideslip, slip_front, slip_rear, torque) as %.17g, so every value reads back\n"
           "exactly; switches are 0 or 1; tick and trail_count are whole numbers.\n"
           "\n"
           "--frame WIDTHxHEIGHT (or --frame=WIDTHxHEIGHT): no rows; at the end of the run\n"
           "(after the last command, or at Esc) the frame of a view of that size, each side\n"
           "1 to " +
           std::to_string(max_frame_side) +
           " pixels, is drawn and its operations printed in drawing order:\n"
           "  line X0 Y0 X1 Y1 0xBBGGRR\n"
           "  ellipse LEFT TOP RIGHT BOTTOM 0xBBGGRR\n"
           "  arc LEFT TOP RIGHT BOTTOM XS YS XE YE\n"
           "  text LEFT TOP RIGHT BOTTOM \"TEXT\"\n"
           "in whole pixels, colours as 0x and lowercase hex (red in the low byte). In TEXT a\n"
           "backslash, a double quote and any byte outside printable ASCII are written \\xNN.\n"
           "Only the frame's own operations are listed: the program's clearing of the\n"
           "picture to white before each frame is not one of them.\n"
           "\n"
           "Exit status: 0 after a run; 1 when the output could not be written; 2 for a bad\n"
           "option, an unreadable file or a bad script line (with a message naming the line on\n"
           "standard error and nothing on standard output).\n";
}
