// The video's QOI frame encoder on any picture: the input gives a size and the pixels (repeats,
// a small palette, small steps and literal colours, so that runs and table references occur).
// Every image must stay within its bound, hold the end marker only at its end and decode, by
// the format's rules as a reader applies them, to the pixels given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drive/qoi_image.h"

using namespace rollvex;

namespace {

constexpr std::uint8_t guard_byte = 0xA5;
constexpr std::size_t guard_bytes = 64;

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// The image decoded into 0x00RRGGBB words; false on anything a reader would refuse.
bool decode(const std::uint8_t* data, std::size_t size, int width, int height,
            std::vector<std::uint32_t>& out) {
    const std::uint8_t header[] = {'q', 'o', 'i', 'f'};
    if (size < 22 || !std::equal(header, header + 4, data)) {
        return false;
    }
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
               std::uint32_t{data[at + 2]} << 8 | data[at + 3];
    };
    if (be32(4) != static_cast<std::uint32_t>(width) ||
        be32(8) != static_cast<std::uint32_t>(height) || data[12] != 3 || data[13] != 0) {
        return false;
    }
    Rgba index[64];
    Rgba px{0, 0, 0, 255};
    std::size_t at = 14;
    const std::size_t end = size - 8;
    int run = 0;
    out.clear();
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    while (out.size() < n) {
        if (run > 0) {
            --run;
        } else {
            if (at >= end) {
                return false;
            }
            const std::uint8_t op = data[at++];
            if (op == 0xFE || op == 0xFF) {
                const std::size_t bytes = op == 0xFE ? 3 : 4;
                if (end - at < bytes) {
                    return false;
                }
                px.r = data[at];
                px.g = data[at + 1];
                px.b = data[at + 2];
                px.a = op == 0xFF ? data[at + 3] : px.a;
                at += bytes;
            } else if ((op & 0xC0) == 0x00) {
                px = index[op];
            } else if ((op & 0xC0) == 0x40) {
                px.r = static_cast<std::uint8_t>(px.r + ((op >> 4) & 3) - 2);
                px.g = static_cast<std::uint8_t>(px.g + ((op >> 2) & 3) - 2);
                px.b = static_cast<std::uint8_t>(px.b + (op & 3) - 2);
            } else if ((op & 0xC0) == 0x80) {
                if (at >= end) {
                    return false;
                }
                const int dg = (op & 0x3F) - 32;
                const std::uint8_t second = data[at++];
                px.r = static_cast<std::uint8_t>(px.r + dg - 8 + (second >> 4));
                px.g = static_cast<std::uint8_t>(px.g + dg);
                px.b = static_cast<std::uint8_t>(px.b + dg - 8 + (second & 0x0F));
            } else {
                run = op & 0x3F; // this pixel and run more
            }
            index[(px.r * 3 + px.g * 5 + px.b * 7 + px.a * 11) % 64] = px;
        }
        if (px.a != 255) {
            return false; // a 3-channel image has no alpha to change
        }
        out.push_back(std::uint32_t{px.r} << 16 | std::uint32_t{px.g} << 8 | px.b);
    }
    const std::uint8_t marker[] = {0, 0, 0, 0, 0, 0, 0, 1};
    return run == 0 && at == end && std::equal(marker, marker + 8, data + end);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    // Up to 64x64, or a single row or column up to 4,096 long.
    const int shape = data[0] % 4;
    const int side = 1 + (data[1] | (data[2] & 0x0F) << 8);
    const int width = shape == 1 ? side : shape == 2 ? 1 : 1 + data[1] % 64;
    const int height = shape == 2 ? side : shape == 1 ? 1 : 1 + data[2] % 64;
    data += 3;
    size -= 3;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> pixels(n);
    // Black, a colour in table slot 0, white and one a luma difference of zero bytes away.
    const std::uint32_t palette[4] = {0x000000, 0x190000, 0xFFFFFF, 0x080008};
    std::uint32_t colour = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t count = 1;
        if (at == size) {
            count = n - i; // the last colour to the end
        } else {
            const std::uint8_t b = data[at++];
            const int shift = 8 * ((b & 3) % 3);
            switch (b >> 6) {
            case 0: // the colour again, up to 127 pixels
                count = 1 + 2 * static_cast<std::size_t>(b & 0x3F);
                break;
            case 1:
                colour = palette[b & 3];
                break;
            case 2: // a step of -8..7 in one channel
                colour = (colour & ~(0xFFu << shift)) |
                         ((((colour >> shift) & 0xFF) + ((b >> 2) & 15) - 8) & 0xFF) << shift;
                break;
            default: // a literal colour from the next three bytes
                for (int k = 0; k < 3 && at < size; ++k) {
                    colour = (colour << 8 | data[at++]) & 0xFFFFFF;
                }
                break;
            }
        }
        for (; count > 0 && i < n; --count, ++i) {
            // The top byte is noise that the encoder must ignore.
            pixels[i] = colour | static_cast<std::uint32_t>(i * 0x9Eu) << 24;
        }
    }

    const std::size_t bound = qoi_image_bound(width, height);
    std::vector<std::uint8_t> out(bound + guard_bytes, guard_byte);
    const std::size_t written =
        encode_qoi_image(PixelView{pixels.data(), width, height}, out.data());
    if (written > bound || written < 22) {
        std::abort();
    }
    for (std::size_t i = bound; i < out.size(); ++i) {
        if (out[i] != guard_byte) {
            std::abort();
        }
    }
    const std::uint8_t marker[] = {0, 0, 0, 0, 0, 0, 0, 1};
    if (std::search(out.begin(), out.end(), marker, marker + 8) !=
        out.begin() + static_cast<std::ptrdiff_t>(written - 8)) {
        std::abort(); // a reader would split the image there
    }
    std::vector<std::uint32_t> decoded;
    if (!decode(out.data(), written, width, height, decoded)) {
        std::abort();
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (decoded[i] != (pixels[i] & 0x00FFFFFFu)) {
            std::abort();
        }
    }
    return 0;
}
