// Numbers as text that reads back exactly: printf's %.9g for single precision and %.17g for
// double precision. Portable.
#pragma once

#include <charconv>
#include <cstddef>

namespace rollvex {

// Room one formatted number can take (the longest is "-2.2250738585072014e-308", 24 bytes).
constexpr std::size_t number_max = 32;

// A single-precision value exactly as %.9g prints it; returns the end of the text.
char* format_single(char* out, float value);

// A double-precision value exactly as %.17g prints it; returns the end of the text.
char* format_double(char* out, double value);

// The shortest text that reads back as the same value, for messages: std::to_chars's shortest
// form where the library has it, else the shortest %g that reads back.
char* format_shortest(char* out, float value);
char* format_shortest(char* out, double value);

// A single-precision value read from text as std::from_chars reads it (decimal, correctly
// rounded, no leading space or '+'): the end of what was read and the error from_chars would
// give, the value left as it was on an error.
std::from_chars_result read_single(const char* first, const char* last, float& value);

} // namespace rollvex
