// rollvex-web-trace SCRIPT [CAR]: the web build's model under node, printing the CSV rows of a
// trace script (and a car file) as the native trace tool does, to compare the two byte for
// byte. Node's own files are reached directly (NODERAWFS).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "drive/car_file.h"
#include "drive/file_read.h"
#include "drive/output.h"
#include "drive/run.h"
#include "drive/script.h"

using namespace rollvex;
#include "sim/state.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "rollvex-web-trace: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        return fail("usage: rollvex-web-trace SCRIPT [CAR]");
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        return fail(std::string("cannot open ") + argv[1] + ": " + std::strerror(errno));
    }
    ScriptReader reader;
    std::string message;
    const bool read = read_script_from(file, argv[1], reader, message);
    std::fclose(file);
    if (!read) {
        return fail(message);
    }
    CarType car_type;
    load_default_car_type(car_type);
    if (argc == 3 && !load_car_file(argv[2], car_type, message)) {
        return fail(message);
    }
    AppState state = make_started_state(car_type);
    OutputBuffer out;
    open_output(out, stdout);
    run_commands(state, reader.commands, &out);
    if (!finish_output(out)) {
        std::fprintf(stderr, "rollvex-web-trace: cannot write the rows\n");
        return 1;
    }
    return 0;
}
