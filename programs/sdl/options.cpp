// The command line through CLI11; its exceptions stay inside this file.
#include "programs/sdl/options.h"

#include <cstdio>
#include <initializer_list>
#include <iostream>

#include <CLI/CLI.hpp>

#include "drive/frame_size.h"
#include "drive/output_names.h"
#include "drive/script.h"
#include "drive/version.h"

namespace rollvex {

namespace {

constexpr int exit_bad_input = 2;

int bad_input(const std::string& message) {
    std::fprintf(stderr, "rollvex: %s\nRun 'rollvex --help' for the options.\n", message.c_str());
    return exit_bad_input;
}

} // namespace

bool parse_options(int argc, char** argv, SdlOptions& options, int& exit_status) {
    CLI::App app("Rollvex2018: a car-handling simulation seen from above, in a window of its "
                 "own.\nKeys: Up/Down accelerator, Left/Right steering, Shift brake, "
                 "Insert/Delete/Space slip,\nPage Up/Down zoom, F1/F2 axle lines, F12 reset, "
                 "Esc quit.",
                 "rollvex");
    std::string size_text;
    app.add_option("--size", size_text,
                   "Client area WIDTHxHEIGHT (default " + std::to_string(default_window_width) +
                       "x" + std::to_string(default_window_height) + ", each side 1 to " +
                       std::to_string(max_frame_side) + ")")
        ->type_name("WIDTHxHEIGHT");
    app.add_option("--record", options.record_path,
                   "Write the session as a trace script for rollvex-trace")
        ->type_name("FILE");
    app.add_option("--csv", options.csv_path,
                   "Write a CSV row after every tick, as rollvex-trace does; '-' streams the "
                   "rows to standard output, one flushed line per tick")
        ->type_name("FILE");
    app.add_option("--replay", options.replay_path,
                   "Play a trace script in real time, then hand over to the keyboard; a "
                   "recorded Esc (the key that ended a --record session) ends the program there")
        ->type_name("SCRIPT");
    app.set_version_flag("--version",
                         std::string("rollvex ") + project_version + " (Rollvex2018 on SDL2)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) { // --help, --version
        exit_status = app.exit(e);
        // A help text that could not be written (a full disk, a closed pipe) is a failure, as
        // it is for the trace tool.
        std::cout.flush();
        if (!std::cout) {
            std::fprintf(stderr, "rollvex: cannot write the %s to standard output\n",
                         e.get_exit_code() == 0 && app.count("--version") > 0 ? "version"
                                                                              : "help text");
            exit_status = 1;
        }
        return false;
    } catch (const CLI::ParseError& e) {
        exit_status = bad_input(e.what());
        return false;
    }

    if (!size_text.empty() || app.count("--size") > 0) {
        std::string message;
        if (!parse_frame_size(size_text, options.width, options.height, message)) {
            // The trace tool's wording names its own option.
            exit_status = bad_input("bad --size " + quote_name(size_text) +
                                    ": expected WIDTHxHEIGHT, each side from 1 to " +
                                    std::to_string(max_frame_side));
            return false;
        }
    }
    for (const std::string* path : {&options.record_path, &options.csv_path}) {
        if (app.count(path == &options.record_path ? "--record" : "--csv") > 0 && path->empty()) {
            exit_status = bad_input("an empty file name");
            return false;
        }
    }
    // The same file named two ways (x and ./x, a link), or the script played back, would lose
    // one of them at the end of the session.
    std::string message;
    if (!outputs_are_distinct({{"--record", options.record_path}, {"--csv", options.csv_path}},
                              {{"--replay", options.replay_path}}, message)) {
        exit_status = bad_input(message);
        return false;
    }
    return true;
}

} // namespace rollvex
