// rollvex-web-trace SCRIPT [CAR]: the web build's model under node, through the public API,
// printing the CSV rows of a trace script (and a car file) as the native trace tool does, to
// compare the two byte for byte. Node's own files are reached directly (NODERAWFS).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/rollvex.h"

using namespace rollvex;

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "rollvex-web-trace: %s\n", message.c_str());
    return 2;
}

// The whole file, at most max_script_bytes and one more (which the reader then refuses).
bool read_file(const char* path, std::string& text, std::string& message) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        message = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> piece(std::size_t{1} << 16);
    std::size_t got = 0;
    while (text.size() <= max_script_bytes &&
           (got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
        text.append(piece.data(), got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        message = std::string("cannot read ") + path;
    }
    return !failed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        return fail("usage: rollvex-web-trace SCRIPT [CAR]");
    }
    std::string text;
    std::string message;
    if (!read_file(argv[1], text, message)) {
        return fail(message);
    }
    std::vector<Command> commands;
    ScriptError error;
    if (!read_script(text, commands, error)) {
        return fail(std::string(argv[1]) + ":" + std::to_string(error.line) + ": " + error.message);
    }
    CarType car_type = default_car_type();
    if (argc == 3 && !load_car_type(argv[2], car_type, message)) {
        return fail(message);
    }
    Drive drive = start_drive(car_type);
    std::string rows;
    run_script(drive, commands, &rows);
    if (std::fwrite(rows.data(), 1, rows.size(), stdout) != rows.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "rollvex-web-trace: cannot write the rows\n");
        return 1;
    }
    return 0;
}
