// rollvex-trace: reads a script from a file or standard input, checks all of it, runs it on a
// fresh state and prints CSV rows or the final frame's drawing operations, or hands the run to
// the picture writer for --png and --video.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "drive/car_file.h"
#include "drive/file_read.h"
#include "drive/frame_dump.h"
#include "drive/output.h"
#include "drive/output_names.h"
#include "drive/run.h"
#include "drive/script.h"
#include "drive/script_file.h"
#include "platform/binary_stdout.h"
#include "programs/trace/options.h"
#include "programs/trace/pictures.h"
#include "sim/state.h"

namespace rollvex {

namespace {

constexpr int exit_output_failed = 1;
constexpr int exit_bad_input = 2;

int bad_input(const std::string& message) {
    std::fprintf(stderr, "rollvex-trace: %s\n", message.c_str());
    return exit_bad_input;
}

// Writes out what is held; the exit status, with the reason on stderr when writing failed.
int finish(OutputBuffer& out) {
    if (finish_output(out)) {
        return 0;
    }
    std::fprintf(stderr, "rollvex-trace: cannot write output: %s\n",
                 out.error != 0 ? std::strerror(out.error) : "write error");
    return exit_output_failed;
}

// Reads and checks the whole script, from the file named or standard input. False after
// printing the fault.
bool read_script(const TraceOptions& options, std::vector<Command>& commands, int& status) {
    const std::string& path = options.script_path;
    if (options.script_named && path.empty()) {
        // An unset variable ("$SCRIPT") must not silently read standard input.
        status = bad_input("cannot open '': empty file name");
        return false;
    }
    std::string message;
    bool ok = false;
    if (!options.script_named || path == "-") {
        ScriptReader reader;
        ok = read_script_from(stdin, "<stdin>", reader, message);
        commands = std::move(reader.commands);
    } else {
        ok = read_script_file(path, commands, message);
    }
    if (!ok) {
        status = bad_input(message);
    }
    return ok;
}

} // namespace

} // namespace rollvex

using namespace rollvex;

int main(int argc, char** argv) {
    use_binary_stdout();
    TraceOptions options;
    std::string message;
    if (!parse_arguments(argc, argv, options, message)) {
        return bad_input(message);
    }
    OutputBuffer out;
    open_output(out, stdout);
    if (options.help || options.version) {
        output_text(out, options.help ? usage_text() : version_text());
        return finish(out);
    }

    // Before anything is read or made: an output named twice, or one that is an input.
    if (!outputs_are_distinct({{"--png", options.png ? options.png_path : ""},
                               {"--video", options.video ? options.video_path : ""}},
                              {{"the script", options.script_named ? options.script_path : ""},
                               {"--car", options.car ? options.car_path : ""}},
                              message)) {
        return bad_input(message);
    }

    int status = 0;
    std::vector<Command> commands;
    if (!read_script(options, commands, status)) {
        return status;
    }
    // The car file is read before the run, so that a bad one writes nothing.
    CarType car_type;
    load_default_car_type(car_type);
    if (options.car && !load_car_file(options.car_path, car_type, message)) {
        return bad_input(message);
    }

    if (options.png || options.video) {
        return run_pictures(options, commands, car_type);
    }

    AppState state = make_started_state(car_type);
    AppState shown; // the frame listed is the one the window showed at its last timer event
    RunOutputs outputs;
    outputs.rows = writes_rows(options) ? &out : nullptr;
    outputs.shown = lists_frame(options) ? &shown : nullptr;
    run_commands(state, commands, outputs);
    if (lists_frame(options) && !out.failed) {
        write_frame(shown, options.frame_width, options.frame_height, out);
    }
    return finish(out);
}
