// The rasterizer stays inside its store for any int input: random operations with coordinates
// anywhere in the int range (boxes whose sides wrap included, which the comparison with GDI
// cannot draw there) leave guard words around the store untouched, and a store without pixels
// is never written.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "display/draw_op_format.h"
#include "display/raster/rasterize.h"

using namespace rollvex;

namespace {

constexpr std::uint32_t guard_word = 0xDEADBEEF;
constexpr std::size_t guard_words = 4096; // before and after the store

struct GuardedStore {
    std::vector<std::uint32_t> words;
    PixelView view;
    GuardedStore(int width, int height)
        : words(static_cast<std::size_t>(width) * height + 2 * guard_words, guard_word) {
        view = PixelView{words.data() + guard_words, width, height};
    }
    bool guards_intact() const {
        const std::size_t end = words.size() - guard_words;
        for (std::size_t i = 0; i < guard_words; ++i) {
            if (words[i] != guard_word || words[end + i] != guard_word) {
                return false;
            }
        }
        return true;
    }
};

int any_coordinate(std::mt19937_64& rng, int extent) {
    static const int limits[] = {INT_MIN,    INT_MIN + 1, INT_MAX,    INT_MAX - 1,
                                 0x10000000, -0x10000000, 0x40000000, -0x40000000};
    switch (rng() % 4) {
    case 0:
        return limits[rng() % (sizeof limits / sizeof limits[0])];
    case 1:
        return static_cast<int>(rng() % static_cast<unsigned>(3 * extent + 3)) - extent - 1;
    case 2:
        return static_cast<int>(rng() % 2000001) - 1000000;
    default:
        return static_cast<int>(static_cast<std::uint32_t>(rng()));
    }
}

TEST(RasterBounds, AnyIntInputStaysInsideTheStore) {
    struct Size {
        int width;
        int height;
    };
    const TextFont no_font{};
    std::mt19937_64 rng(0x5eedu);
    for (const Size size : {Size{1, 1}, Size{3, 2}, Size{17, 9}, Size{64, 64}}) {
        GuardedStore store(size.width, size.height);
        for (int i = 0; i < 3000; ++i) {
            DrawOp op;
            op.kind = static_cast<DrawKind>(1 + rng() % 3); // line, ellipse or arc
            for (int& a : op.args) {
                a = any_coordinate(rng, std::max(size.width, size.height));
            }
            op.colour = static_cast<Colour>(rng() & 0xFFFFFF);
            rasterize_op(op, store.view, no_font);
            ASSERT_TRUE(store.guards_intact()) << "operation " << i << " on " << size.width << "x"
                                               << size.height << ": " << format_draw_op(op);
        }
    }
}

TEST(RasterBounds, AStoreWithoutPixelsIsNotWritten) {
    const TextFont no_font{};
    DrawingSurface frame;
    frame.ops.resize(4);
    frame.ops[1].kind = DrawKind::line;
    frame.ops[1].args[2] = 10;
    frame.ops[2].kind = DrawKind::ellipse;
    frame.ops[2].args[2] = 10;
    frame.ops[2].args[3] = 10;
    frame.ops[3].kind = DrawKind::arc;
    frame.ops[3].args[2] = 10;
    frame.ops[3].args[3] = 10;
    std::uint32_t word = guard_word;
    for (const PixelView view : {PixelView{&word, 0, 1}, PixelView{&word, 1, 0},
                                 PixelView{&word, -1, -1}, PixelView{nullptr, 1, 1}}) {
        rasterize(frame, view, no_font);
        EXPECT_EQ(word, guard_word);
    }
}

} // namespace
