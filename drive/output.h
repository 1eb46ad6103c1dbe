// Buffered output to a stdio stream with every failure remembered, so that a full disk or a
// closed standard output ends the run with a message instead of a silently short file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace rollvex {

struct OutputBuffer {
    std::FILE* file = nullptr;
    std::string* text = nullptr; // instead of a stream: the bytes are appended here
    // Bytes not yet handed to the stream: output_buffer_bytes, left uninitialised so that a
    // short run touches only the pages it writes (zero-filling the MiB was most of the tool's
    // start-up).
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t used = 0;
    bool failed = false;
    int error = 0; // errno of the first failure, 0 when unknown
};

// Bytes gathered before each write to the stream: large, so that a row per tick costs one
// system call per few thousand rows.
constexpr std::size_t output_buffer_bytes = std::size_t{1} << 20;

// Takes over a stream on which nothing has been done yet (it switches off stdio's buffer).
void open_output(OutputBuffer& out, std::FILE* file);

// Gathers the output in text instead of a stream (it never fails).
void open_text_output(OutputBuffer& out, std::string& text);

// Room for at least `bytes` more bytes at the end of the buffer, writing out what it holds
// when needed. Returns nullptr once the output has failed. bytes must not exceed the buffer.
char* output_room(OutputBuffer& out, std::size_t bytes);

// Marks `bytes` written at the pointer that output_room returned.
inline void output_commit(OutputBuffer& out, std::size_t bytes) {
    out.used += bytes;
}

// Any length of text.
void output_text(OutputBuffer& out, std::string_view text);

// Writes out everything held and flushes the stream. Returns false if any write failed.
bool finish_output(OutputBuffer& out);

} // namespace rollvex
