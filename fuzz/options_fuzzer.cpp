// libFuzzer target over the trace tool's command line: the input, cut at each zero byte, is the
// argument list after the program name (at most 24 arguments). Parsing must never crash or
// throw; a failure has a one-line message; a success has its frame size within the bounds when
// one is set, no file option set without its flag, and parsing the same arguments again gives
// the same options.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_arguments.h"
#include "programs/trace/options.h"

using namespace rollvex;

namespace {

constexpr std::size_t max_arguments = 24;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "options fuzzer: %s\n", what.c_str());
    std::abort();
}

std::string describe(const TraceOptions& o) {
    return std::to_string(o.help) + std::to_string(o.version) + std::to_string(o.frame) + " " +
           std::to_string(o.frame_width) + "x" + std::to_string(o.frame_height) + " " +
           std::to_string(o.script_named) + o.script_path + "|" + std::to_string(o.car) +
           o.car_path + "|" + std::to_string(o.png) + o.png_path + "|" + std::to_string(o.video) +
           o.video_path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = fuzz_arguments(data, size, max_arguments);
    std::vector<const char*> argv = {"rollvex-trace"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    TraceOptions first;
    TraceOptions second;
    std::string message;
    std::string again;
    const int argc = static_cast<int>(argv.size());
    const bool ok = parse_arguments(argc, argv.data(), first, message);
    const bool ok_again = parse_arguments(argc, argv.data(), second, again);
    if (ok != ok_again || (ok && describe(first) != describe(second)) ||
        (!ok && message != again)) {
        fail("two parses of the same arguments differ");
    }
    if (!ok) {
        if (message.empty() || message.find('\n') != std::string::npos) {
            fail("a failure without a one-line message: \"" + message + "\"");
        }
        return 0;
    }
    if (first.frame && (first.frame_width < 1 || first.frame_width > max_frame_side ||
                        first.frame_height < 1 || first.frame_height > max_frame_side)) {
        fail("frame size out of bounds: " + describe(first));
    }
    if ((!first.frame && (first.frame_width != 0 || first.frame_height != 0)) ||
        (!first.car && !first.car_path.empty()) || (!first.png && !first.png_path.empty()) ||
        (!first.video && !first.video_path.empty()) ||
        (!first.script_named && !first.script_path.empty())) {
        fail("a value without its option: " + describe(first));
    }
    return 0;
}
