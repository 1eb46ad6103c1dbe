// The rasterizer on any operations: the input gives a store size and a list of lines, ellipses
// and arcs with any int arguments; every write must land inside the store (guard words around
// it stay untouched) and every operation must finish.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/raster/rasterize.h"

using namespace rollvex;

namespace {

constexpr std::uint32_t guard_word = 0xA5A5A5A5;
constexpr std::size_t guard_words = 1024;
constexpr int max_side = 64; // pixels: small stores keep each run fast
constexpr std::size_t op_bytes = 1 + 8 * 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int width = 1 + data[0] % max_side;
    const int height = 1 + data[1] % max_side;
    data += 2;
    size -= 2;
    DrawingSurface frame;
    for (; size >= op_bytes; data += op_bytes, size -= op_bytes) {
        DrawOp op;
        op.kind = static_cast<DrawKind>(1 + data[0] % 3); // line, ellipse or arc
        std::memcpy(op.args, data + 1, sizeof op.args);
        op.colour = static_cast<Colour>(data[1]) * 0x010101u;
        frame.ops.push_back(op);
    }
    std::vector<std::uint32_t> words(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 2 * guard_words,
        guard_word);
    const TextFont no_font{};
    rasterize(frame, PixelView{words.data() + guard_words, width, height}, no_font);
    for (std::size_t i = 0; i < guard_words; ++i) {
        if (words[i] != guard_word || words[words.size() - 1 - i] != guard_word) {
            std::abort();
        }
    }
    return 0;
}
