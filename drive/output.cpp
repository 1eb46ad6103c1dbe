// Buffered output: one fwrite per full buffer, failures kept with their errno.
#include "drive/output.h"

#include <cerrno>
#include <cstring>

namespace rollvex {

namespace {

// Bytes gathered before each append to a text: a few rows' worth, as a string grows anyway.
constexpr std::size_t text_output_buffer_bytes = std::size_t{1} << 14;

void write_out(OutputBuffer& out) {
    if (out.used == 0 || out.failed) {
        out.used = 0;
        return;
    }
    if (out.text != nullptr) {
        out.text->append(out.data.get(), out.used);
        out.used = 0;
        return;
    }
    errno = 0;
    if (std::fwrite(out.data.get(), 1, out.used, out.file) != out.used) {
        out.failed = true;
        out.error = errno;
    }
    out.used = 0;
}

// A buffer of `bytes`, not zero-filled: only the pages written are ever touched.
void allocate(OutputBuffer& out, std::size_t bytes) {
    if (out.capacity != bytes) {
        out.data.reset(new char[bytes]); // NOLINT(cppcoreguidelines-owning-memory)
        out.capacity = bytes;
    }
}

} // namespace

void open_output(OutputBuffer& out, std::FILE* file) {
    out.file = file;
    allocate(out, output_buffer_bytes);
    out.used = 0;
    out.failed = false;
    out.error = 0;
    // The buffer here already gathers the writes; a second copy in stdio would only cost time.
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void open_text_output(OutputBuffer& out, std::string& text) {
    out.file = nullptr;
    out.text = &text;
    allocate(out, text_output_buffer_bytes);
    out.used = 0;
    out.failed = false;
    out.error = 0;
}

char* output_room(OutputBuffer& out, std::size_t bytes) {
    if (out.capacity - out.used < bytes) {
        write_out(out);
    }
    if (out.failed) {
        return nullptr;
    }
    return out.data.get() + out.used;
}

void output_text(OutputBuffer& out, std::string_view text) {
    while (!text.empty() && !out.failed) {
        std::size_t room = out.capacity - out.used;
        if (room == 0) {
            write_out(out);
            continue;
        }
        std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(out.data.get() + out.used, text.data(), n);
        out.used += n;
        text.remove_prefix(n);
    }
}

bool finish_output(OutputBuffer& out) {
    write_out(out);
    if (!out.failed && out.file != nullptr) {
        errno = 0;
        if (std::fflush(out.file) != 0 || std::ferror(out.file)) {
            out.failed = true;
            out.error = errno;
        }
    }
    return !out.failed;
}

} // namespace rollvex
