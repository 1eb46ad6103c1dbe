// A picture from the pixel store as one QOI image (8-bit RGB, lossless), the compact frame the
// trace tool pipes to the video encoder: flat colour and repeated pixels take a byte or less
// each, where a raw frame takes four. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/raster/pixel_view.h"

namespace rollvex {

// The most bytes encode_qoi_image writes for a width x height picture: the 14-byte header,
// four bytes a pixel (a literal colour) and the 8-byte end marker. 0 for an empty size.
std::size_t qoi_image_bound(int width, int height);

// Writes the view's pixels (0x00RRGGBB words, their top byte ignored) to out, which holds
// qoi_image_bound(view.width, view.height) bytes, as a 3-channel sRGB QOI image; returns the
// bytes written, 0 for a view without pixels. Images written one after the other form a stream
// that a reader splits at each end marker: the marker (seven zero bytes, then 1) never occurs
// inside an image this writes.
std::size_t encode_qoi_image(PixelView view, std::uint8_t* out);

} // namespace rollvex
