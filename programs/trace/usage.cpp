// The trace tool's --help text: options, script language, limits, columns and exit statuses.
#include <cstdio>
#include <string>

#include "controls/direct_controls.h"
#include "controls/key_names.h"
#include "drive/car_file.h"
#include "drive/script.h"
#include "programs/trace/options.h"
#include "sim/state.h"
#include "sim/state_fields.h"

namespace rollvex {

namespace {

// Width of the help text, in characters: a terminal's 80 columns less one.
constexpr std::size_t text_width = 79;
constexpr std::size_t name_width = 18; // the longest column name and two spaces
constexpr std::size_t unit_width = 8;

// When in the tick a column's value is taken, as a tag in the column list.
const char* time_tag(FieldTime time) {
    switch (time) {
    case FieldTime::after_step:
        return "[end]";
    case FieldTime::control:
        return "[keys]";
    case FieldTime::in_step:
        return "[step]";
    case FieldTime::trail:
        return "[end]";
    }
    return "";
}

std::string pad(std::string text, std::size_t width) {
    text.resize(text.size() < width ? width : text.size() + 1, ' ');
    return text;
}

// Words of text filled into lines of text_width, each line after the first indented; the
// first continues a line already `column` characters long.
std::string wrap(const std::string& text, std::size_t column, std::size_t indent) {
    std::string out;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(at, end - at);
        if (!first && column + 1 + word.size() > text_width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
        at = end + 1;
    }
    return out + "\n";
}

// One entry of a list: name, unit and meaning, the meaning wrapped under itself.
std::string entry(const std::string& name, const std::string& unit, const std::string& meaning) {
    const std::string head = "  " + pad(name, name_width) + pad(unit, unit_width);
    return head + wrap(meaning, head.size(), 2 + name_width + unit_width);
}

// The controls of set with their ranges: "steer -0.883572876 ... 0.883572876 (rad), ...".
std::string controls_text() {
    std::string text;
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlInfo& c = control_infos[i];
        char range[80];
        if (c.switch_only) {
            std::snprintf(range, sizeof range, " 0 or 1");
        } else {
            std::snprintf(range, sizeof range, " %.9g to %.9g", static_cast<double>(c.low),
                          static_cast<double>(c.high));
        }
        text += (i == 0 ? "" : ", ") + std::string(c.name) + range;
        text += c.control == Control::steer ? " (rad, positive to the right)" : "";
    }
    return text;
}

std::string columns_text() {
    std::string out =
        entry("tick", "", "the tick's number, from 1") +
        entry("time", "s",
              "simulated time at the tick's end: tick x 0.01 s, written as the exact decimal "
              "tick/100 with two decimals (0.01, 0.02, ... 1.00)");
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        out += entry(f.name, f.unit, std::string(f.meaning) + " " + time_tag(f.time));
    }
    return out + "[end]  at the end of the tick: the motion the step produced, the trail after it\n"
                 "[keys] set by the key events before the tick: the value the step used\n"
                 "[step] computed by the step from the motion at its start, that is from the\n"
                 "       previous row's [end] values (the start state for the first row)\n";
}

std::string double_columns() {
    std::string out;
    for (std::size_t i = 0; i < state_field_count; ++i) {
        if (state_fields[i].kind == FieldKind::double_precision) {
            out += out.empty() ? "" : ", ";
            out += state_fields[i].name;
        }
    }
    return out;
}

// The key names of scripts, in the table's order, separated by spaces.
std::string key_names_text() {
    std::string out;
    for (std::size_t i = 0; i < key_name_count; ++i) {
        out += i == 0 ? "" : " ";
        out += key_names[i].name;
    }
    return out;
}

std::string car_keys_text() {
    CarType defaults;
    load_default_car_type(defaults);
    std::string out;
    for (std::size_t i = 0; i < car_file_key_count; ++i) {
        const CarFileKey& k = car_file_keys[i];
        char value[32];
        std::snprintf(value, sizeof value, "%g", car_key_value(k, defaults));
        out += entry(k.name, k.unit, std::string(k.meaning) + " (built in: " + value + ")");
    }
    return out;
}

} // namespace

std::string usage_text() {
    const std::string default_size =
        std::to_string(default_picture_width) + "x" + std::to_string(default_picture_height);
    std::string u =
        "Usage: rollvex-trace [--car FILE] [--frame WIDTHxHEIGHT] [SCRIPT]\n"
        "       rollvex-trace [--car FILE] [--frame WIDTHxHEIGHT] --png FILE [SCRIPT]\n"
        "       rollvex-trace [--car FILE] [--frame WIDTHxHEIGHT] --video FILE [SCRIPT]\n"
        "       rollvex-trace --help | --version\n"
        "\n"
        "Drives the car model without a window and prints what it does. The script is\n"
        "read from the file SCRIPT, or from standard input when none (or '-') is named.\n"
        "Options take their value as --opt VALUE or --opt=VALUE; '--' ends the options.\n"
        "\n"
        "Script: one command per line; '#' starts a comment to the end of the line; blank\n"
        "lines are ignored; words are separated by spaces or tabs. Lines end in LF or\n"
        "CR LF (a CR followed by anything but LF is an error). A UTF-8 byte-order mark\n"
        "at the start is skipped. Commands and key names are accepted in any case.\n"
        "  key K [N]   N key events of K (default 1); one event is one press or one\n"
        "              release, and the key handler treats both alike\n"
        "  tap K [N]   N taps of K, each a press and a release: 2N events\n"
        "  tick [N]    N ticks (default 1), each what one timer event does to the state\n"
        "  set C V     control C set to the value V, a decimal number read to the nearest\n"
        "              float; nothing else changes (a key also releases the brake and\n"
        "              the slip switches)\n";
    u += wrap("K is a name: " + key_names_text() +
                  ", or a key code in decimal or 0x hex, from 0 to 0xffffffff. Esc ends the run "
                  "where it occurs, as it ends the program; the rest of the script is not run.",
              0, 0);
    u += wrap("C is a control, with the values it takes: " + controls_text() +
                  ". The keys reach the ends of each range; a value written with 9 "
                  "significant digits (%.9g) reads back exactly.",
              0, 0);
    u += "\n";
    u += wrap("The whole script is checked before anything runs. Limits: a count of at most " +
                  std::to_string(max_count) + "; at most " + std::to_string(max_total_work) +
                  " key events and ticks in all (a run of some hours); at most " +
                  std::to_string(max_commands) + " commands; at most " +
                  std::to_string(max_line_bytes) + " bytes on a line before any comment; at most " +
                  std::to_string(max_script_bytes) +
                  " bytes (256 MiB) in all, blank lines and comments included. An empty "
                  "SCRIPT name ('') is an error, not standard input.",
              0, 0);
    u += "\n"
         "Output without --frame, --png or --video: a CSV header, then one row after\n"
         "every tick. The columns, with their units and when in the tick each value is\n"
         "taken:\n";
    u += columns_text();
    u += "\n";
    u += wrap("Single-precision values are printed as %.9g, double-precision ones (" +
                  double_columns() +
                  ") as %.17g, so every value reads back exactly; switches are 0 or 1.",
              0, 0);
    u += "\n"
         "--car FILE: the car type from a TOML file of top-level keys, each a number in SI\n"
         "units (examples/car.toml holds the built-in values); keys not in the file keep\n"
         "their built-in values:\n";
    u += car_keys_text();
    u += "Every value must be finite and above zero; a bad file is an error.\n"
         "\n";
    u += wrap("--frame WIDTHxHEIGHT: no rows; at the end of the run (after the last command, "
              "or at Esc) the frame the window showed at its last timer event, the one --png "
              "draws (after the last tick, before any key events after it; the start-up state "
              "for a script without ticks), is drawn for a view of that size, each side 1 to " +
                  std::to_string(max_frame_side) +
                  " pixels, and its operations printed in drawing order:",
              0, 0);
    u += "  line X0 Y0 X1 Y1 0xBBGGRR\n"
         "  ellipse LEFT TOP RIGHT BOTTOM 0xBBGGRR\n"
         "  arc LEFT TOP RIGHT BOTTOM XS YS XE YE\n"
         "  text LEFT TOP RIGHT BOTTOM \"TEXT\"\n"
         "in whole pixels, colours as 0x and lowercase hex (red in the low byte). In TEXT\n"
         "a backslash, a double quote and any byte outside printable ASCII are written\n"
         "\\xNN.\n"
         "Only the frame's own operations are listed: the program's clearing of the\n"
         "picture to white before each frame is not one of them.\n"
         "\n"
         "--png FILE: the picture the window shows after the last tick (the start-up\n"
         "state for a script without ticks), as an 8-bit RGB PNG of the --frame size, or\n";
    u += default_size;
    u += ". Each tick runs as the window's timer event does (clear, tick, draw),\n"
         "and the frame is drawn by the software rasterizer. Nothing goes to standard\n"
         "output.\n"
         "--video FILE: one frame per tick at ";
    u += video_frame_rate;
    u += " frames a second (the window's 16 ms per\n"
         "tick), of the --frame size or ";
    u += default_size;
    u += ", encoded by the ffmpeg program found on\n"
         "PATH into the format the name's extension asks for: .mp4, .m4v, .mov and .mkv\n"
         "get H.264 in yuv420p (even sizes only), other extensions ffmpeg's choice.\n"
         "Nothing goes to standard output; a progress line goes to standard error when it\n"
         "is a terminal. --png and --video may be given together.\n"
         "Files are written beside their names (NAME.partial-N) and renamed when complete:\n"
         "a failed run leaves what was there before. The font of the panel's text is\n"
         "DejaVu Sans Bold from Debian's fonts-dejavu-core, or the file ROLLVEX_TEXT_FONT\n"
         "names.\n"
         "\n"
         "Exit status: 0 after a run; 1 when an output could not be written (a full disk,\n"
         "a missing folder, no ffmpeg or font, a failing encoder); 2 for a bad option or\n"
         "request, an unreadable file, a bad car file or a bad script line (with a message\n"
         "on standard error and nothing on standard output); 130 when a --png or --video\n"
         "run was interrupted (Ctrl-C or a termination request), its files removed.\n";
    return u;
}

} // namespace rollvex
