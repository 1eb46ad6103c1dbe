// rollvex-trace: reads a script from a file or standard input, checks all of it, runs it on a
// fresh state and prints CSV rows or the final frame's drawing operations, or hands the run to
// the picture writer for --png and --video.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "sim/state.h"
#include "tools/trace/binary_stdout.h"
#include "tools/trace/car_file.h"
#include "tools/trace/frame_dump.h"
#include "tools/trace/options.h"
#include "tools/trace/output.h"
#include "tools/trace/pictures.h"
#include "tools/trace/run.h"
#include "tools/trace/script.h"

namespace {

constexpr int exit_output_failed = 1;
constexpr int exit_bad_input = 2;
constexpr std::size_t read_chunk_bytes = 1 << 16;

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

// Reads and checks the whole script. False after printing the fault.
bool read_script(const TraceOptions& options, ScriptReader& reader, int& status) {
    const std::string& path = options.script_path;
    if (options.script_named && path.empty()) {
        // An unset variable ("$SCRIPT") must not silently read standard input.
        status = bad_input("cannot open '': empty file name");
        return false;
    }
    bool from_stdin = !options.script_named || path == "-";
    const std::string name = from_stdin ? "<stdin>" : path;
    std::FILE* file = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        status = bad_input("cannot open " + name + ": " + std::strerror(errno));
        return false;
    }
    std::unique_ptr<char[]> chunk(new char[read_chunk_bytes]);
    bool ok = true;
    for (;;) {
        errno = 0;
        std::size_t n = std::fread(chunk.get(), 1, read_chunk_bytes, file);
        if (n > 0 && !read_script_bytes(reader, chunk.get(), n)) {
            ok = false;
            break;
        }
        if (n < read_chunk_bytes) {
            if (std::ferror(file)) {
                int error = errno;
                status = bad_input("cannot read " + name + ": " +
                                   (error != 0 ? std::strerror(error) : "read error"));
                if (!from_stdin) {
                    std::fclose(file);
                }
                return false;
            }
            if (std::feof(file)) {
                break;
            }
        }
    }
    if (!from_stdin) {
        std::fclose(file);
    }
    if (ok && !finish_script(reader)) {
        ok = false;
    }
    if (!ok) {
        status =
            bad_input(name + ":" + std::to_string(reader.error.line) + ": " + reader.error.message);
    }
    return ok;
}

} // namespace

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

    int status = 0;
    ScriptReader reader;
    if (!read_script(options, reader, status)) {
        return status;
    }
    // The car file is read before the run, so that a bad one writes nothing.
    CarType car_type;
    load_default_car_type(car_type);
    if (options.car && !load_car_file(options.car_path, car_type, message)) {
        return bad_input(message);
    }

    if (options.png || options.video) {
        return run_pictures(options, reader.commands, car_type);
    }

    // Zeroed as at process start, then initialised as at window creation.
    std::unique_ptr<AppState> state(new AppState());
    init_state(*state);
    state->car_type = car_type; // car.type already points at it
    run_commands(*state, reader.commands, writes_rows(options) ? &out : nullptr);
    if (lists_frame(options) && !out.failed) {
        write_frame(*state, options.frame_width, options.frame_height, out);
    }
    return finish(out);
}
