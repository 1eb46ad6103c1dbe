// %.9g and %.17g through std::to_chars, which is defined to give printf's text for a
// precision and general format, without printf's locale and format-string parsing: a trace
// prints millions of numbers.
#include "drive/number_format.h"

#include <charconv>

namespace rollvex {

namespace {

constexpr int single_digits = 9;  // significant digits that make a float read back exactly
constexpr int double_digits = 17; // the same for a double

} // namespace

char* format_single(char* out, float value) {
    return std::to_chars(out, out + number_max, value, std::chars_format::general, single_digits)
        .ptr;
}

char* format_double(char* out, double value) {
    return std::to_chars(out, out + number_max, value, std::chars_format::general, double_digits)
        .ptr;
}

char* format_shortest(char* out, float value) {
    return std::to_chars(out, out + number_max, value).ptr;
}

char* format_shortest(char* out, double value) {
    return std::to_chars(out, out + number_max, value).ptr;
}

std::from_chars_result read_single(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}

} // namespace rollvex
