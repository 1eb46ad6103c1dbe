// The QOI encoder: each pixel becomes a run of the one before, a reference into the table of
// 64 recently seen colours, a small difference from the one before, or the colour itself.
#include "drive/qoi_image.h"

#include <initializer_list>

namespace rollvex {

namespace {

constexpr std::size_t header_bytes = 14;
constexpr std::size_t end_bytes = 8;
constexpr int longest_run = 62; // a run byte holds 1 to 62 pixels; 63 and 64 are other ops

constexpr std::uint8_t op_index = 0x00;
constexpr std::uint8_t op_diff = 0x40;
constexpr std::uint8_t op_luma = 0x80;
constexpr std::uint8_t op_run = 0xC0;
constexpr std::uint8_t op_rgb = 0xFE;

// Pixels as the encoder compares them: 0xAARRGGBB with alpha 255, so that an entry of the
// colour table never written (all zero, alpha 0) matches no pixel.
constexpr std::uint32_t opaque = 0xFF000000u;
constexpr std::uint32_t rgb_mask = 0x00FFFFFFu;

std::uint8_t* put_be32(std::uint8_t* p, std::uint32_t v) {
    *p++ = static_cast<std::uint8_t>(v >> 24);
    *p++ = static_cast<std::uint8_t>(v >> 16);
    *p++ = static_cast<std::uint8_t>(v >> 8);
    *p++ = static_cast<std::uint8_t>(v);
    return p;
}

// The colour table's slot of an opaque pixel: (3r + 5g + 7b + 11a) mod 64 with a = 255.
unsigned slot(std::uint32_t px) {
    const unsigned r = (px >> 16) & 0xFF;
    const unsigned g = (px >> 8) & 0xFF;
    const unsigned b = px & 0xFF;
    return (r * 3 + g * 5 + b * 7 + 255 * 11) & 63;
}

// The difference a - b of two channel values, wrapped into -128..127 as the decoder's byte
// arithmetic wraps it.
int wrapped(unsigned a, unsigned b) {
    const unsigned d = (a - b) & 0xFF;
    return d >= 128 ? static_cast<int>(d) - 256 : static_cast<int>(d);
}

// How many of the n words from p have the colour rgb (their top byte ignored). Blocks of eight
// first, which the compiler turns into vector compares: most of a frame is long flat runs.
std::size_t same_colour(const std::uint32_t* p, std::size_t n, std::uint32_t rgb) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint32_t differ = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            differ |= (p[i + k] ^ rgb) & rgb_mask;
        }
        if (differ != 0) {
            break;
        }
    }
    while (i < n && ((p[i] ^ rgb) & rgb_mask) == 0) {
        ++i;
    }
    return i;
}

// A run of count pixels as run bytes of at most longest_run each.
std::uint8_t* put_run(std::uint8_t* p, std::size_t count) {
    for (; count >= longest_run; count -= longest_run) {
        *p++ = op_run | (longest_run - 1);
    }
    if (count > 0) {
        *p++ = static_cast<std::uint8_t>(op_run | (count - 1));
    }
    return p;
}

// One pixel that differs from the one before: a table reference, a difference or the colour.
std::uint8_t* put_change(std::uint8_t* p, std::uint32_t px, std::uint32_t prev,
                         std::uint32_t (&table)[64]) {
    const unsigned at = slot(px);
    if (table[at] == px) {
        *p++ = static_cast<std::uint8_t>(op_index | at);
        return p;
    }
    table[at] = px;
    const unsigned r = (px >> 16) & 0xFF;
    const unsigned g = (px >> 8) & 0xFF;
    const unsigned b = px & 0xFF;
    const int dr = wrapped(r, (prev >> 16) & 0xFF);
    const int dg = wrapped(g, (prev >> 8) & 0xFF);
    const int db = wrapped(b, prev & 0xFF);
    const int dr_dg = dr - dg;
    const int db_dg = db - dg;
    if (dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
        *p++ = static_cast<std::uint8_t>(op_diff | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2));
    } else if (dg >= -32 && dg <= 31 && dr_dg >= -8 && dr_dg <= 7 && db_dg >= -8 && db_dg <= 7) {
        *p++ = static_cast<std::uint8_t>(op_luma | (dg + 32));
        *p++ = static_cast<std::uint8_t>((dr_dg + 8) << 4 | (db_dg + 8));
    } else {
        *p++ = op_rgb;
        *p++ = static_cast<std::uint8_t>(r);
        *p++ = static_cast<std::uint8_t>(g);
        *p++ = static_cast<std::uint8_t>(b);
    }
    return p;
}

} // namespace

std::size_t qoi_image_bound(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return header_bytes + 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height) +
           end_bytes;
}

// Why the end marker cannot occur inside: a zero byte is a table reference to slot 0, a
// channel of a literal colour or the second byte of a luma difference. A reference is never
// followed by another to the same slot (that pixel would repeat the one before: a run), so the
// longest stretch of zero bytes is a literal's three channels and one reference, or in the
// header the colour space byte and that again, short of seven; the sizes' zero bytes stand
// between "qoif", a non-zero size and the channel count.
std::size_t encode_qoi_image(PixelView view, std::uint8_t* out) {
    if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) {
        return 0;
    }
    std::uint8_t* p = out;
    for (const char c : {'q', 'o', 'i', 'f'}) {
        *p++ = static_cast<std::uint8_t>(c);
    }
    p = put_be32(p, static_cast<std::uint32_t>(view.width));
    p = put_be32(p, static_cast<std::uint32_t>(view.height));
    *p++ = 3; // channels: RGB
    *p++ = 0; // colour space: sRGB

    std::uint32_t table[64] = {};
    std::uint32_t prev = opaque; // black before the first pixel
    const std::uint32_t* src = view.pixels;
    const std::size_t n =
        static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = same_colour(src + i, n - i, prev);
        if (run > 0) {
            p = put_run(p, run);
            i += run;
            continue;
        }
        const std::uint32_t px = (src[i] & rgb_mask) | opaque;
        p = put_change(p, px, prev, table);
        prev = px;
        ++i;
    }
    for (int k = 0; k < 7; ++k) {
        *p++ = 0;
    }
    *p++ = 1;
    return static_cast<std::size_t>(p - out);
}

} // namespace rollvex
