// The video's run-length frame coder on any sequence of frames: the input gives a size and the
// frames, each from the one before (pixels kept, a small palette, steps and literal colours,
// so that skips, runs and literals all occur). Every frame's chunk must stay within its bound
// and, decoded by the format's rules onto the frame before, give the pixels written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drive/rle_frames.h"

using namespace rollvex;

namespace {

constexpr std::uint8_t guard_byte = 0xA5;
constexpr std::size_t guard_bytes = 64;

// Applies one frame chunk to the picture (0x00RRGGBB words); false on anything a reader would
// refuse: a wrong tag or size, rows or pixels outside the picture, codes past the end.
bool apply(const std::uint8_t* data, std::size_t size, int width, int height,
           std::vector<std::uint32_t>& picture) {
    const auto le32 = [&](std::size_t at) {
        return std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
               std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24;
    };
    const auto be16 = [&](std::size_t at) { return std::uint32_t{data[at]} << 8 | data[at + 1]; };
    if (size < 22 || data[0] != '0' || data[1] != '0' || data[2] != 'd' || data[3] != 'c') {
        return false;
    }
    const std::size_t frame = le32(4);
    if (8 + frame + frame % 2 != size || be16(12) != 0x0008) {
        return false;
    }
    const std::size_t end = 8 + frame;
    const std::uint32_t top = be16(14);
    const std::uint32_t rows = be16(18);
    if (rows == 0 || top + rows > static_cast<std::uint32_t>(height)) {
        return false;
    }
    std::size_t at = 22;
    const auto next = [&](std::uint8_t& b) {
        if (at >= end) {
            return false;
        }
        b = data[at++];
        return true;
    };
    for (std::uint32_t y = top; y < top + rows; ++y) {
        std::uint32_t* row = picture.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t b = 0;
        if (!next(b) || b == 0) {
            return false;
        }
        long x = b - 1;
        for (;;) {
            std::uint8_t code = 0;
            if (!next(code)) {
                return false;
            }
            const int c = static_cast<std::int8_t>(code);
            if (c == -1) {
                break;
            }
            if (c == 0) {
                if (!next(b) || b == 0) {
                    return false;
                }
                x += b - 1;
                continue;
            }
            const int count = c < 0 ? -c : c;
            if (x + count > width) {
                return false;
            }
            for (int k = 0; k < count; ++k) {
                if (c > 0 || k == 0) {
                    std::uint8_t r = 0, g = 0, bl = 0;
                    if (!next(r) || !next(g) || !next(bl)) {
                        return false;
                    }
                    row[x] = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | bl;
                } else {
                    row[x] = row[x - 1];
                }
                ++x;
            }
        }
        if (x > width) {
            return false;
        }
    }
    return at == end;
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
    std::vector<std::uint32_t> pixels(n, 0);
    std::vector<std::uint32_t> decoded(n, 0);
    RleFrames coder;
    coder.width = width;
    coder.height = height;
    const std::size_t bound = rle_frame_bound(width, height);
    std::vector<std::uint8_t> out(bound + guard_bytes);
    const std::uint32_t palette[4] = {0x000000, 0xFFFFFF, 0x336699, 0x336698};
    std::size_t at = 0;
    // Frames until the input ends (at least one): each byte sets the colour or says how many
    // pixels from the cursor take it or keep what they were; a zero byte ends the frame.
    for (int frame = 0; frame == 0 || (at < size && frame < 16); ++frame) {
        std::uint32_t colour = 0;
        std::size_t i = 0;
        while (at < size) {
            const std::uint8_t b = data[at++];
            if (b == 0) {
                break;
            }
            const std::size_t count = 1 + (b & 0x1F) * (b & 0x20 ? 16 : 1);
            switch (b >> 6) {
            case 0: // keep count pixels
                i += count;
                break;
            case 1: // count pixels of the colour
                for (std::size_t k = 0; k < count && i < n; ++k, ++i) {
                    pixels[i] = colour | static_cast<std::uint32_t>(i * 0x9Eu) << 24;
                }
                break;
            case 2:
                colour = palette[b & 3] ^ ((b >> 2) & 7);
                break;
            default: // a literal colour from the next three bytes
                for (int k = 0; k < 3 && at < size; ++k) {
                    colour = (colour << 8 | data[at++]) & 0xFFFFFF;
                }
                break;
            }
            i %= n;
        }
        std::fill(out.begin(), out.end(), guard_byte);
        const std::size_t written =
            write_rle_frame(coder, PixelView{pixels.data(), width, height}, out.data());
        if (written == 0 || written > bound) {
            std::abort();
        }
        for (std::size_t k = bound; k < out.size(); ++k) {
            if (out[k] != guard_byte) {
                std::abort();
            }
        }
        if (!apply(out.data(), written, width, height, decoded)) {
            std::abort();
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (decoded[k] != (pixels[k] & 0x00FFFFFFu)) {
                std::abort();
            }
        }
    }
    return 0;
}
