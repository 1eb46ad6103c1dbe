// The trace tool's video frames as run-length coded changes (24-bit RGB, lossless), in an AVI
// stream the video encoder reads from its standard input: each frame codes only the rows and
// pixels that differ from the frame before, runs of one colour as one pixel and a count.
// Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/raster/pixel_view.h"

namespace rollvex {

// What the coder keeps between frames: the size and the frame before (0x00RRGGBB words).
struct RleFrames {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> previous; // empty before the first frame
};

// The most bytes write_rle_frame writes for a width x height frame, its chunk header included.
// 0 for an empty size.
std::size_t rle_frame_bound(int width, int height);

// The AVI stream's headers for frames of the size at rate_num / rate_den frames a second: a
// stream of unknown length, which a reader takes to its end.
std::vector<std::uint8_t> avi_stream_header(int width, int height, std::uint32_t rate_num,
                                            std::uint32_t rate_den);

// Writes the view (of the coder's size, each word's top byte ignored) to out, which holds
// rle_frame_bound bytes, as the stream's next frame chunk: all of it the first time, after that
// what differs from the frame before, which the coder then keeps. Returns the bytes written; 0
// when the view's size is not the coder's or the copy of the frame cannot be made.
std::size_t write_rle_frame(RleFrames& frames, PixelView view, std::uint8_t* out);

} // namespace rollvex
