// Files of a test read and written whole, in binary: what a run left behind and what it is
// given.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

// Everything written to a stream, from its start.
inline std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
        text.append(buf, n);
    }
    return text;
}

// The file's bytes, or "" when it cannot be opened.
inline std::string read_file(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        text = contents(f);
        std::fclose(f);
    }
    return text;
}

inline void write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
