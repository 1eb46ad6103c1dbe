// libFuzzer target over the native program's command line: the input, cut at each zero byte, is
// the argument list after the program name (at most 24 arguments). Parsing must never crash or
// throw; when it ends the program the status is 0 (help, version) or 2 (bad input); when it
// goes on, the size is within the bounds and the two output files have different names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_arguments.h"
#include "programs/sdl/options.h"
#include "programs/trace/options.h"

using namespace rollvex;

namespace {

constexpr std::size_t max_arguments = 24;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "sdl options fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = fuzz_arguments(data, size, max_arguments);
    std::vector<std::string> storage = {"rollvex"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    SdlOptions options;
    int status = -1;
    if (!parse_options(static_cast<int>(storage.size()), argv.data(), options, status)) {
        if (status != 0 && status != 2) {
            fail("an exit status other than 0 and 2");
        }
        return 0;
    }
    if (options.width < 1 || options.width > max_frame_side || options.height < 1 ||
        options.height > max_frame_side) {
        fail("a size out of bounds accepted");
    }
    if (!options.record_path.empty() && options.record_path == options.csv_path) {
        fail("one name for both output files accepted");
    }
    return 0;
}
