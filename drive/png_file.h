// A picture from the pixel store written as an 8-bit RGB PNG with libpng. Portable.
#pragma once

#include <cstdio>
#include <string>

#include "display/raster/pixel_view.h"

namespace rollvex {

// Writes the view's pixels (0x00RRGGBB words, top row first) to a stream opened for binary
// writing, as a PNG of the view's size with no alpha. False with libpng's reason on a fault;
// the stream then holds a partial file that the caller discards.
bool write_png(std::FILE* file, PixelView view, std::string& message);

} // namespace rollvex
