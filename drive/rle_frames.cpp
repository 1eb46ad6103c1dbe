// The run-length coded frames and their AVI framing. A frame chunk is "00dc", its size, then
// the frame: its own size, a header naming the first row and the count of rows coded, and each
// of those rows from the left: a skip byte (pixels left as they were, plus 1), then codes, a
// signed byte each: -1 ends the row, 0 is another skip byte, -n a run of n pixels of the colour
// that follows, n a literal of n colours; a colour is R, G, B.
#include "drive/rle_frames.h"

#include <algorithm>
#include <new>

namespace rollvex {

namespace {

constexpr std::size_t chunk_header_bytes = 8;  // "00dc" and the size
constexpr std::size_t frame_header_bytes = 14; // the frame's size, flags, first row, rows
constexpr int longest_skip = 254;              // a skip byte holds 0 to 254 pixels
constexpr int longest_run = 128;               // the code -128
constexpr int longest_literal = 127;           // the code 127
constexpr std::uint32_t rgb_mask = 0x00FFFFFFu;

std::uint8_t* put_le32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return p;
}

std::uint8_t* put_le16(std::uint8_t* p, std::uint32_t v) {
    *p++ = static_cast<std::uint8_t>(v);
    *p++ = static_cast<std::uint8_t>(v >> 8);
    return p;
}

std::uint8_t* put_be32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) {
        *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return p;
}

std::uint8_t* put_be16(std::uint8_t* p, std::uint32_t v) {
    *p++ = static_cast<std::uint8_t>(v >> 8);
    *p++ = static_cast<std::uint8_t>(v);
    return p;
}

std::uint8_t* put_tag(std::uint8_t* p, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) {
        *p++ = static_cast<std::uint8_t>(tag[i]);
    }
    return p;
}

std::uint8_t* put_colour(std::uint8_t* p, std::uint32_t px) {
    *p++ = static_cast<std::uint8_t>(px >> 16);
    *p++ = static_cast<std::uint8_t>(px >> 8);
    *p++ = static_cast<std::uint8_t>(px);
    return p;
}

bool same(std::uint32_t a, std::uint32_t b) {
    return ((a ^ b) & rgb_mask) == 0;
}

// The row's pixels from x on that differ from the frame before as runs and literals, until the
// first pixel that is the same again (all of them when there is no frame before). Returns the
// end of the changed stretch.
int put_changed(std::uint8_t*& p, const std::uint32_t* row, const std::uint32_t* before, int x,
                int width) {
    int end = x;
    while (end < width && (before == nullptr || !same(row[end], before[end]))) {
        ++end;
    }
    while (x < end) {
        int run = 1;
        while (x + run < end && run < longest_run && same(row[x + run], row[x])) {
            ++run;
        }
        if (run >= 2) {
            *p++ = static_cast<std::uint8_t>(-run);
            p = put_colour(p, row[x]);
            x += run;
            continue;
        }
        // A literal up to the next pair of equal pixels, which a run codes in fewer bytes.
        int n = 1;
        while (x + n < end && n < longest_literal &&
               !(x + n + 1 < end && same(row[x + n], row[x + n + 1]))) {
            ++n;
        }
        *p++ = static_cast<std::uint8_t>(n);
        for (int k = 0; k < n; ++k) {
            p = put_colour(p, row[x + k]);
        }
        x += n;
    }
    return end;
}

// Pixels left as they were: the row's first skip byte, or a 0 code and a skip byte, as often as
// the count needs.
void put_skip(std::uint8_t*& p, int count, bool first) {
    do {
        const int now = std::min(count, longest_skip);
        if (!first) {
            *p++ = 0;
        }
        *p++ = static_cast<std::uint8_t>(now + 1);
        count -= now;
        first = false;
    } while (count > 0);
}

} // namespace

std::size_t rle_frame_bound(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // A row at worst: its skip byte, then one-pixel literals (4 bytes) each after a skip of one
    // (2 bytes), or longer literals and runs, under 4 bytes a pixel; and the end code; the chunk
    // is padded to an even size.
    const std::size_t row = 2 + 4 * static_cast<std::size_t>(width);
    return chunk_header_bytes + frame_header_bytes + row * static_cast<std::size_t>(height) + 1;
}

std::vector<std::uint8_t> avi_stream_header(int width, int height, std::uint32_t rate_num,
                                            std::uint32_t rate_den) {
    std::vector<std::uint8_t> h(12 + 12 + 8 + 56 + 12 + 8 + 56 + 8 + 40 + 12);
    std::uint8_t* p = h.data();
    const auto w = static_cast<std::uint32_t>(width);
    const auto hh = static_cast<std::uint32_t>(height);
    // Sizes of 0 for the file and the frames' list: a stream whose end is not known.
    p = put_le32(put_tag(p, "RIFF"), 0);
    p = put_tag(p, "AVI ");
    p = put_le32(put_tag(p, "LIST"), 4 + 8 + 56 + 12 + 8 + 56 + 8 + 40);
    p = put_tag(p, "hdrl");
    p = put_le32(put_tag(p, "avih"), 56);
    p = put_le32(p, static_cast<std::uint32_t>(1000000ull * rate_den / rate_num)); // us a frame
    for (int i = 0; i < 6; ++i) {
        // bytes a second, padding, flags, frames, initial frames: unknown or none; one stream
        p = put_le32(p, i == 5 ? 1 : 0);
    }
    p = put_le32(p, 0); // buffer size
    p = put_le32(put_le32(p, w), hh);
    for (int i = 0; i < 4; ++i) {
        p = put_le32(p, 0);
    }
    p = put_le32(put_tag(p, "LIST"), 4 + 8 + 56 + 8 + 40);
    p = put_tag(p, "strl");
    p = put_le32(put_tag(p, "strh"), 56);
    p = put_tag(put_tag(p, "vids"), "rle ");
    p = put_le32(p, 0);                            // flags
    p = put_le32(p, 0);                            // priority, language
    p = put_le32(p, 0);                            // initial frames
    p = put_le32(put_le32(p, rate_den), rate_num); // scale, rate: frames a second = rate / scale
    for (int i = 0; i < 3; ++i) {
        p = put_le32(p, 0); // start, length, buffer size
    }
    p = put_le32(p, 0xFFFFFFFFu); // quality: the default
    p = put_le32(p, 0);           // sample size: frames of any size
    p = put_le16(put_le16(put_le16(put_le16(p, 0), 0), w), hh);
    p = put_le32(put_tag(p, "strf"), 40);
    p = put_le32(p, 40);
    p = put_le32(put_le32(p, w), hh);
    p = put_le16(put_le16(p, 1), 24); // planes, bits a pixel
    p = put_tag(p, "rle ");
    p = put_le32(p, 3 * w * hh);
    for (int i = 0; i < 4; ++i) {
        p = put_le32(p, 0);
    }
    p = put_le32(put_tag(p, "LIST"), 0);
    put_tag(p, "movi");
    return h;
}

std::size_t write_rle_frame(RleFrames& frames, PixelView view, std::uint8_t* out) {
    if (view.pixels == nullptr || view.width != frames.width || view.height != frames.height ||
        view.width <= 0 || view.height <= 0) {
        return 0;
    }
    const std::size_t n =
        static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
    const bool first = frames.previous.empty();
    if (first) {
        try {
            frames.previous.resize(n); // the copy the next frame is coded against
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    const std::uint32_t* before = first ? nullptr : frames.previous.data();
    const int width = view.width;
    const auto row_of = [&](const std::uint32_t* base, int y) {
        return base + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };
    const auto row_same = [&](int y) {
        const std::uint32_t* a = row_of(view.pixels, y);
        const std::uint32_t* b = row_of(before, y);
        for (int x = 0; x < width; ++x) {
            if (!same(a[x], b[x])) {
                return false;
            }
        }
        return true;
    };
    // The rows to code: all the first time, then the first to the last that changed (at least
    // one row, so that the frame is never empty).
    int top = 0;
    int bottom = view.height - 1;
    if (!first) {
        while (top < bottom && row_same(top)) {
            ++top;
        }
        while (bottom > top && row_same(bottom)) {
            --bottom;
        }
    }
    std::uint8_t* p = out + chunk_header_bytes + frame_header_bytes;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* row = row_of(view.pixels, y);
        const std::uint32_t* old = first ? nullptr : row_of(before, y);
        int x = 0;
        bool at_start = true;
        while (x < width) {
            int skip = 0;
            while (old != nullptr && x + skip < width && same(row[x + skip], old[x + skip])) {
                ++skip;
            }
            if (x + skip == width) {
                break; // the rest of the row stays
            }
            put_skip(p, skip, at_start);
            at_start = false;
            x = put_changed(p, row, old, x + skip, width);
        }
        if (at_start) {
            *p++ = 1; // nothing in the row changed
        }
        *p++ = 0xFF; // the end of the row
    }
    const std::size_t frame_bytes = static_cast<std::size_t>(p - out) - chunk_header_bytes;
    std::uint8_t* h = out + chunk_header_bytes;
    h = put_be32(h, static_cast<std::uint32_t>(frame_bytes));
    h = put_be16(h, 0x0008); // first row and row count follow
    h = put_be16(put_be16(h, static_cast<std::uint32_t>(top)), 0);
    put_be16(put_be16(h, static_cast<std::uint32_t>(bottom - top + 1)), 0);
    put_le32(put_tag(out, "00dc"), static_cast<std::uint32_t>(frame_bytes));
    if (frame_bytes % 2 != 0) {
        *p++ = 0; // chunks start at even offsets
    }
    std::copy(view.pixels, view.pixels + n, frames.previous.begin());
    return static_cast<std::size_t>(p - out);
}

} // namespace rollvex
