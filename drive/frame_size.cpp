// The size parser: each side through the script reader's bounded number parser.
#include "drive/frame_size.h"

#include <cstdint>

#include "drive/script.h"
#include "drive/timing.h"

namespace rollvex {

namespace {

// A side: decimal digits only, at least one, 1 ... max_frame_side.
bool parse_side(std::string_view digits, int& side) {
    std::uint64_t value = 0;
    if (parse_unsigned(digits, 10, max_frame_side, value) != NumberResult::ok || value < 1) {
        return false;
    }
    side = static_cast<int>(value);
    return true;
}

} // namespace

bool parse_frame_size(std::string_view text, int& width, int& height, std::string& message) {
    std::size_t x = text.find_first_of("xX");
    int w = 0;
    int h = 0;
    if (x == std::string_view::npos || !parse_side(text.substr(0, x), w) ||
        !parse_side(text.substr(x + 1), h)) {
        message = "bad frame size " + quote_word(text) +
                  " (expected WIDTHxHEIGHT, each a whole number from 1 to " +
                  std::to_string(max_frame_side) + ")";
        return false;
    }
    width = w;
    height = h;
    return true;
}

} // namespace rollvex
