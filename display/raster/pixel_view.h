// A 32-bit pixel store as the rasterizer draws into it: 0x00RRGGBB words, top row first, one
// row after the other without padding, as a 32-bit GDI bitmap lays out its bits.
#pragma once

#include <cstdint>

namespace rollvex {

struct PixelView {
    std::uint32_t* pixels = nullptr; // width * height words
    int width = 0;                   // pixels; a view with no pixels draws nothing
    int height = 0;
};

} // namespace rollvex
