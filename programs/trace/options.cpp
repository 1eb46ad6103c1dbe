// The trace tool's options, read with CLI11: the option table, the frame size and the checks
// that give each fault its own message.
#include "programs/trace/options.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drive/frame_size.h"
#include "drive/script.h"
#include "drive/version.h"

namespace rollvex {

namespace {

// One option that takes a value, and how its absence is named in a message.
struct ValueOption {
    const char* name;
    const char* needs; // "a size WIDTHxHEIGHT", "a file name"
    bool is_file;      // a value starting with '-' is taken for a forgotten value
    std::vector<std::string> values;
    CLI::Option* option = nullptr;
};

// A message from CLI11, which may hold any bytes of the arguments, as one printable line.
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out;
}

// The value of an option that was given at most once, or a message.
bool single_value(const ValueOption& v, std::string& value, std::string& message) {
    if (v.values.size() > 1) {
        message = std::string(v.name) + " given more than once";
        return false;
    }
    value = v.values.front();
    // "--png ''" as "--png=": an empty name (an unset variable) names no file.
    if (v.is_file && value.empty()) {
        message = std::string(v.name) + " needs " + v.needs;
        return false;
    }
    // "--png --frame 800x600" would otherwise write a file named "--frame". A real name that
    // starts with '-' can be written ./-NAME.
    if (v.is_file && value.size() > 1 && value[0] == '-') {
        message = std::string(v.name) + " needs " + v.needs + ", not " + quote_word(value) +
                  " (a file whose name starts with '-' is written ./-NAME)";
        return false;
    }
    return true;
}

} // namespace

bool parse_arguments(int argc, const char* const argv[], TraceOptions& options,
                     std::string& message) {
    CLI::App app("rollvex-trace", "rollvex-trace");
    // CLI11's help flag ends the parse with CallForHelp once every argument is read, so that help
    // wins over anything else given; main prints this tool's own text.
    app.set_help_flag("-h,--help");
    app.allow_extras(true); // unknown options and extra operands get messages of their own
    app.add_flag("--version", options.version)->disable_flag_override();
    ValueOption values[] = {
        {"--frame", "a size WIDTHxHEIGHT", false, {}},
        {"--car", "a file name", true, {}},
        {"--png", "a file name", true, {}},
        {"--video", "a file name", true, {}},
    };
    for (ValueOption& v : values) {
        v.option = app.add_option(v.name, v.values)
                       ->expected(1)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                       ->allow_extra_args(false);
    }
    std::vector<std::string> scripts;
    app.add_option("script", scripts); // all operands, so that a second one is named

    // CLI11 reads "--opt=" followed by a word as "--opt word", and a flag's "=VALUE" as its
    // value; here the one is an empty value, the other a fault.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        for (const char* flag : {"--help", "--version"}) {
            if (std::string_view(argv[i]).substr(0, std::strlen(flag) + 1) ==
                std::string(flag) + "=") {
                message = std::string(flag) + " takes no value";
                return false;
            }
        }
        for (const ValueOption& v : values) {
            if (std::string_view(argv[i]) == std::string(v.name) + "=") {
                message = std::string(v.name) + " needs " + v.needs;
                return false;
            }
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        options.help = true;
        return true;
    } catch (const CLI::ArgumentMismatch& e) {
        // The one mismatch left with TakeAll: an option at the end, or "--opt=", with no value.
        const std::string what = e.what();
        for (const ValueOption& v : values) {
            const std::string prefix = std::string(v.name) + ":";
            if (what.compare(0, prefix.size(), prefix) == 0) {
                message = std::string(v.name) + " needs " + v.needs;
                return false;
            }
        }
        message = printable(what);
        return false;
    } catch (const CLI::ParseError& e) {
        message = printable(e.what());
        return false;
    }
    if (options.version) {
        return true;
    }
    // CLI11 leaves "--" among the extras after it has ended the options.
    for (const std::string& extra : app.remaining()) {
        if (extra.size() > 1 && extra[0] == '-' && extra != "--") {
            message = "unknown option " + quote_word(extra) + " (try --help)";
            return false;
        }
    }
    for (const std::string& extra : app.remaining()) {
        if (extra != "--") {
            scripts.push_back(extra);
        }
    }
    std::string value;
    ValueOption& frame = values[0];
    if (frame.option->count() > 0) {
        if (!single_value(frame, value, message) ||
            !parse_frame_size(value, options.frame_width, options.frame_height, message)) {
            return false;
        }
        options.frame = true;
    }
    struct FileOption {
        ValueOption& value;
        bool& given;
        std::string& path;
    };
    const FileOption files[] = {
        {values[1], options.car, options.car_path},
        {values[2], options.png, options.png_path},
        {values[3], options.video, options.video_path},
    };
    for (const FileOption& f : files) {
        if (f.value.option->count() > 0) {
            if (!single_value(f.value, f.path, message)) {
                return false;
            }
            f.given = true;
        }
    }
    // After the options' own faults: in "--png --frame 10x10 s1" the fault is the file name
    // that --png took, not the operand left over.
    if (scripts.size() > 1) {
        message = "more than one script named (" + quote_word(scripts[0]) + " and " +
                  quote_word(scripts[1]) + ")";
        return false;
    }
    if (!scripts.empty()) {
        options.script_named = true;
        options.script_path = scripts.front();
    }

    return true;
}

std::string version_text() {
    return std::string("rollvex-trace ") + project_version + "\n";
}

} // namespace rollvex
