// Helpers of the Windows tests: a back buffer on the screen's device context and pixel reads.
#pragma once

#include <cstdio>
#include <string>

#include "app/back_buffer.h"

// Colours as GetPixel reports them (0x00BBGGRR).
constexpr COLORREF pixel_white = 0xFFFFFF;

// The pixel at (x, y) of the buffer's bitmap as drawn so far.
inline COLORREF pixel_at(const BackBuffer& buffer, int x, int y) {
    return GetPixel(buffer.surface.dc, x, y);
}

// How many pixels of the rectangle [left, right) x [top, bottom) are not white.
inline int marked_pixels(const BackBuffer& buffer, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            n += pixel_at(buffer, x, y) != pixel_white ? 1 : 0;
        }
    }
    return n;
}

// "0x00bbggrr" for failure messages.
inline std::string hex_colour(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06lx", static_cast<unsigned long>(c));
    return text;
}
