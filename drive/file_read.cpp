// The piecewise reader of open files.
#include "drive/file_read.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace rollvex {

bool read_in_pieces(std::FILE* file, const std::string& name,
                    const std::function<bool(const char* data, std::size_t size)>& take,
                    std::string& message) {
    std::unique_ptr<char[]> chunk(new char[file_read_chunk_bytes]);
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(chunk.get(), 1, file_read_chunk_bytes, file);
        if (n > 0 && !take(chunk.get(), n)) {
            return true;
        }
        if (n < file_read_chunk_bytes) {
            if (std::ferror(file)) {
                const int error = errno;
                message = "cannot read " + name + ": " +
                          (error != 0 ? std::strerror(error) : "read error");
                return false;
            }
            if (std::feof(file)) {
                return true;
            }
        }
    }
}

bool read_script_from(std::FILE* file, const std::string& name, ScriptReader& reader,
                      std::string& message) {
    const auto take = [&](const char* data, std::size_t size) {
        return read_script_bytes(reader, data, size);
    };
    if (!read_in_pieces(file, name, take, message)) {
        return false;
    }
    if (!finish_script(reader)) { // also false after a fault in a piece
        message = name + ":" + std::to_string(reader.error.line) + ": " + reader.error.message;
        return false;
    }
    return true;
}

} // namespace rollvex
