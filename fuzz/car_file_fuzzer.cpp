// libFuzzer target over the car file's reader: the input is written to a file of its own and
// loaded over the built-in car. A success must leave every field finite and greater than zero;
// a failure must leave the car type as it was and name the file in its message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "drive/car_file.h"
#include "sim/state.h"

using namespace rollvex;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "car file fuzzer: %s\n", what.c_str());
    std::abort();
}

// One file per process, rewritten for each input, removed at exit.
const std::string& input_path() {
    static const std::string path = [] {
        std::random_device random;
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("rollvex-car-file-fuzz-" + std::to_string(random()) + ".toml");
        return p.string();
    }();
    return path;
}

void remove_input() {
    std::error_code error;
    std::filesystem::remove(input_path(), error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The path first: exit handlers run in reverse order, so the file goes before its name.
    const std::string& path = input_path();
    static const bool registered = std::atexit(remove_input) == 0;
    (void)registered;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) ||
        std::fclose(file) != 0) {
        fail("cannot write " + path);
    }

    CarType before;
    load_default_car_type(before);
    CarType type = before;
    std::string message;
    if (load_car_file(path, type, message)) {
        for (std::size_t i = 0; i < car_file_key_count; ++i) {
            const CarFileKey& key = car_file_keys[i];
            double v = car_key_value(key, type);
            if (!std::isfinite(v) || !car_key_in_range(key.range, v) || std::signbit(v)) {
                fail(std::string(car_file_keys[i].name) + " loaded as " + std::to_string(v));
            }
        }
        if (!message.empty()) {
            fail("a message on success: " + message);
        }
    } else {
        if (std::memcmp(&type, &before, sizeof type) != 0) {
            fail("a failed load changed the car type: " + message);
        }
        if (message.rfind(path, 0) != 0 && message.rfind("cannot read " + path, 0) != 0) {
            fail("the message does not start with the file: " + message);
        }
    }
    return 0;
}
