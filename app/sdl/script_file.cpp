// The script read in pieces through the trace tool's reader.
#include "app/sdl/script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr std::size_t read_chunk_bytes = 1 << 16;

std::string reason(int error, const char* otherwise) {
    return error != 0 ? std::strerror(error) : otherwise;
}

} // namespace

bool read_script_file(const std::string& path, std::vector<Command>& commands,
                      std::string& message) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        message = "cannot open '" + path + "': " + reason(errno, "unknown error");
        return false;
    }
    ScriptReader reader;
    std::unique_ptr<char[]> chunk(new char[read_chunk_bytes]);
    bool valid = true;
    bool read_failed = false;
    int error = 0;
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(chunk.get(), 1, read_chunk_bytes, file);
        if (n > 0 && !read_script_bytes(reader, chunk.get(), n)) {
            valid = false;
            break;
        }
        if (n < read_chunk_bytes) {
            // A folder opens on Linux and fails only here, with EISDIR.
            if (std::ferror(file)) {
                read_failed = true;
                error = errno;
            }
            break;
        }
    }
    std::fclose(file);
    if (read_failed) {
        message = "cannot read '" + path + "': " + reason(error, "read error");
        return false;
    }
    if (valid && !finish_script(reader)) {
        valid = false;
    }
    if (!valid) {
        message = path + ":" + std::to_string(reader.error.line) + ": " + reader.error.message;
        return false;
    }
    commands = std::move(reader.commands);
    return true;
}
