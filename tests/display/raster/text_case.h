// One text case of the GDI comparison as both sides read it: the pixel store's size and
// starting picture, the rectangle and the bytes, from one line of the case file.
#pragma once

#include <cstdint>
#include <string>

struct TextCase {
    int width = 0; // pixels of the store
    int height = 0;
    int background = 0; // 0: white, as a cleared frame; 1: the pattern below
    int left = 0, top = 0, right = 0, bottom = 0; // the rectangle as passed, any order
    std::string text;                             // the bytes, without the terminating zero
};

// The largest store a case may ask for: 4K, in pixels.
constexpr int text_case_max_width = 3840;
constexpr int text_case_max_height = 2160;

// Parses "WIDTH HEIGHT BACKGROUND LEFT TOP RIGHT BOTTOM HEX" (HEX: the text's bytes as pairs of
// hex digits, "-" for none). Returns false with a reason for anything else: a missing or
// extra field, a number out of range, a zero byte or an odd number of hex digits.
bool parse_text_case(const std::string& line, TextCase& c, std::string& error);

// The starting colour (0x00RRGGBB) of pixel (x, y): white, or for background 1 a mid-grey
// pattern that shows where the white box ends and how glyph edges blend over other colours.
inline std::uint32_t text_case_background(int background, int x, int y) {
    if (background == 0) {
        return 0xFFFFFF;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(x * 5 + y * 3) & 63u;
    return 0x406080u + v * 0x010101u;
}
