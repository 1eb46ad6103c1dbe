// A line of text cut at each separator, and a text cut into its lines, for the tests that read
// CSV rows, listings and help text.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// The lines of a text whose last line ends with a newline: no empty rest after it.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines = split(text, '\n');
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}
