// The script read in pieces through the trace tool's reader.
#include "drive/script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "drive/file_read.h"

namespace rollvex {

namespace {

std::string reason(int error, const char* otherwise) {
    return error != 0 ? std::strerror(error) : otherwise;
}

} // namespace

bool read_script_file(const std::string& path, std::vector<Command>& commands,
                      std::string& message) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        message = "cannot open " + path + ": " + reason(errno, "unknown error");
        return false;
    }
    ScriptReader reader;
    const bool ok = read_script_from(file, path, reader, message);
    std::fclose(file);
    if (!ok) {
        return false;
    }
    commands = std::move(reader.commands);
    return true;
}

} // namespace rollvex
