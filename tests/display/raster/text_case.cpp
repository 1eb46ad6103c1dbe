// Reading one line of the text comparison's case file.
#include "tests/display/raster/text_case.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

bool read_int(std::istringstream& in, long long low, long long high, int& out) {
    std::string word;
    if (!(in >> word)) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

} // namespace

bool parse_text_case(const std::string& line, TextCase& c, std::string& error) {
    std::istringstream in(line);
    c = TextCase{};
    if (!read_int(in, 1, text_case_max_width, c.width) ||
        !read_int(in, 1, text_case_max_height, c.height) || !read_int(in, 0, 1, c.background)) {
        error = "expected WIDTH (1.." + std::to_string(text_case_max_width) + ") HEIGHT (1.." +
                std::to_string(text_case_max_height) + ") BACKGROUND (0 or 1)";
        return false;
    }
    if (!read_int(in, INT_MIN, INT_MAX, c.left) || !read_int(in, INT_MIN, INT_MAX, c.top) ||
        !read_int(in, INT_MIN, INT_MAX, c.right) || !read_int(in, INT_MIN, INT_MAX, c.bottom)) {
        error = "expected LEFT TOP RIGHT BOTTOM as ints";
        return false;
    }
    std::string hex;
    std::string extra;
    if (!(in >> hex) || (in >> extra)) {
        error = "expected one HEX field at the end";
        return false;
    }
    if (hex != "-") {
        if (hex.size() % 2 != 0) {
            error = "odd number of hex digits";
            return false;
        }
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const int high = hex_digit(hex[i]);
            const int low = hex_digit(hex[i + 1]);
            if (high < 0 || low < 0 || (high == 0 && low == 0)) {
                error = "not a hex byte, or a zero byte";
                return false;
            }
            c.text += static_cast<char>(high * 16 + low);
        }
    }
    return true;
}
