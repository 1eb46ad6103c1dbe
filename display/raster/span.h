// Filling rectangles of the pixel store, clipped to it, and the store's form of a colour.
#pragma once

#include <cstdint>

#include "display/raster/pixel_view.h"

namespace rollvex {

// A half-open rectangle [left, right) x [top, bottom); empty when right <= left or
// bottom <= top.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// 0x00BBGGRR (the drawing list's colour) as the store's 0x00RRGGBB word.
inline std::uint32_t store_pixel(std::uint32_t colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Beyond this magnitude a drawing's sums of a few coordinates (a box's width, its centre plus
// half of it) may wrap as 32-bit integers and put pixels outside the box.
constexpr int far_coordinate = 1 << 28;

// True when the box with corners (x0, y0) and (x1, y1), in any order, and the pixel around it
// lie wholly outside the store, all four coordinates within far_coordinate: then nothing that
// the shapes of the box (a line between the corners, an ellipse, arc or text in the box) draw
// can reach the store. False when unsure.
bool box_outside_view(PixelView view, int x0, int y0, int x1, int y1);

// White in the store: the clear's colour and the brush's.
constexpr std::uint32_t store_white = 0x00FFFFFF;

// The rectangle cut to the store; false when nothing of it is left.
bool clip_to_view(PixelView view, PixelRect& rect);

// Every pixel of the rectangle that lies in the store set to pixel.
void fill_rect(PixelView view, PixelRect rect, std::uint32_t pixel);

} // namespace rollvex
