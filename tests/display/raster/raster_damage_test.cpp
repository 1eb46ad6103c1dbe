// Redrawing a kept store through its damage tiles: the tiles marked for an operation hold every
// pixel it writes, a frame drawn over the previous one equals the same frame drawn into a fresh
// store, and the changed tiles and their rectangles cover every pixel that differs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "controls/keys.h"
#include "display/draw_op_format.h"
#include "display/raster/damage.h"
#include "display/raster/rasterize.h"
#include "drive/timer_event.h"
#include "tests/readout_font.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

// Not a colour the rasterizer writes: its words have a zero top byte.
constexpr std::uint32_t untouched = 0xA5123456;

bool marked(const DamageGrid& grid, int x, int y) {
    return grid.tiles[static_cast<std::size_t>(y / damage_tile_size) * grid.columns +
                      x / damage_tile_size] != 0;
}

// Near the store mostly, sometimes far out or at the int limits.
int coordinate(std::mt19937_64& rng, int extent) {
    static const int far[] = {INT_MIN, INT_MAX, 1 << 28, -(1 << 28), (1 << 28) - 1, 1 << 30};
    switch (rng() % 8) {
    case 0:
        return far[rng() % (sizeof far / sizeof far[0])];
    case 1:
        return static_cast<int>(rng() % 200001) - 100000;
    default:
        return static_cast<int>(rng() % static_cast<unsigned>(3 * extent + 1)) - extent;
    }
}

TEST(RasterDamage, AnOperationsTilesHoldEveryPixelItWrites) {
    const TextFont& font = readout_font();
    ASSERT_NE(font.height, 0) << "no font file for the readouts";
    static const char* const texts[] = {"scale 20.0 pixels/m <PGUP,PGDN>", "W\nW\r\nW", "&x",
                                        "torque   -1234.56 Nm"};
    struct Size {
        int width;
        int height;
    };
    std::mt19937_64 rng(0xda3a9eu);
    for (const Size size : {Size{1, 1}, Size{31, 33}, Size{97, 61}, Size{130, 64}}) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
        const PixelView view{pixels.data(), size.width, size.height};
        DamageGrid grid;
        for (int i = 0; i < 4000; ++i) {
            DrawOp op;
            op.kind = static_cast<DrawKind>(1 + rng() % 4); // line, ellipse, arc or text
            for (int& a : op.args) {
                a = coordinate(rng, std::max(size.width, size.height));
            }
            op.colour = static_cast<Colour>(rng() & 0xFFFFFF);
            op.text = texts[rng() % (sizeof texts / sizeof texts[0])];
            std::fill(pixels.begin(), pixels.end(), untouched);
            reset_damage(grid, size.width, size.height, false);
            mark_damage(grid, op);
            rasterize_op(op, view, font);
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    ASSERT_TRUE(pixels[static_cast<std::size_t>(y) * size.width + x] == untouched ||
                                marked(grid, x, y))
                        << "(" << x << ", " << y << ") outside its tiles on " << size.width << "x"
                        << size.height << " written by " << format_draw_op(op);
                }
            }
        }
    }
}

// Every tile of the grid covered by exactly one of its rectangles, and nothing else.
void expect_rects_cover_tiles(const DamageGrid& grid) {
    std::vector<DamageRect> rects;
    damage_rects(grid, rects);
    std::vector<int> cover(static_cast<std::size_t>(grid.width) * grid.height, 0);
    for (const DamageRect& r : rects) {
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 &&
                    r.x + r.width <= grid.width && r.y + r.height <= grid.height);
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                ++cover[static_cast<std::size_t>(y) * grid.width + x];
            }
        }
    }
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            ASSERT_EQ(cover[static_cast<std::size_t>(y) * grid.width + x],
                      marked(grid, x, y) ? 1 : 0)
                << "(" << x << ", " << y << ")";
        }
    }
}

TEST(RasterDamage, RectanglesCoverTheMarkedTilesOnce) {
    std::mt19937_64 rng(0x7e11u);
    for (int i = 0; i < 200; ++i) {
        DamageGrid grid;
        reset_damage(grid, 1 + static_cast<int>(rng() % 300), 1 + static_cast<int>(rng() % 200),
                     false);
        for (std::uint8_t& tile : grid.tiles) {
            tile = rng() % 3 == 0 ? 1 : 0;
        }
        expect_rects_cover_tiles(grid);
    }
    DamageGrid whole;
    reset_damage(whole, 800, 600, true);
    std::vector<DamageRect> rects;
    damage_rects(whole, rects);
    ASSERT_EQ(rects.size(), 1u); // one put for a frame that changed everywhere
    EXPECT_EQ(rects[0].width, 800);
    EXPECT_EQ(rects[0].height, 600);
}

std::string first_difference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b, int width) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return "first at (" + std::to_string(i % width) + ", " + std::to_string(i / width) +
                   ")";
        }
    }
    return "";
}

// Random drives, the zoom beyond any bound included, each frame drawn both into a fresh store
// and over the previous frame, with the store's size changing on the way.
TEST(RasterDamage, AFrameDrawnOverTheLastEqualsAFreshOne) {
    const TextFont& font = readout_font();
    ASSERT_NE(font.height, 0) << "no font file for the readouts";
    static const std::uint32_t keys[] = {
        key::up,    key::up,  key::up, key::left,      key::right,     key::down,
        key::space, key::f1,  key::f2, key::insert,    key::page_down, key::page_up,
        key::shift, key::del, key::up, key::page_down, key::page_down};
    struct Size {
        int width;
        int height;
    };
    static const Size sizes[] = {{800, 600}, {203, 157}, {640, 480}, {800, 600}};
    std::mt19937 rng(0x0d4a9eu);
    auto state = started_state();
    DrawingSurface frame;
    std::vector<std::uint32_t> kept;
    DamageGrid drawn;
    DamageGrid changed;
    KeptFrame last;
    for (const Size size : sizes) {
        const std::size_t area = static_cast<std::size_t>(size.width) * size.height;
        kept.assign(area, untouched); // a new store: content unknown
        std::vector<std::uint32_t> fresh(area);
        std::vector<std::uint32_t> before(area);
        for (int t = 0; t < 400; ++t) {
            if (rng() % 4 == 0) {
                handle_key(*state, keys[rng() % (sizeof keys / sizeof keys[0])]);
            }
            run_timer_event(*state, frame, size.width, size.height);
            std::fill(fresh.begin(), fresh.end(), untouched);
            rasterize(frame, PixelView{fresh.data(), size.width, size.height}, font);
            before = kept;
            rasterize_over(frame, PixelView{kept.data(), size.width, size.height}, font, drawn,
                           changed, last);
            ASSERT_EQ(changed.width, size.width);
            ASSERT_TRUE(kept == fresh) << "tick " << t << " on " << size.width << "x" << size.height
                                       << ": " << first_difference(kept, fresh, size.width);
            for (std::size_t i = 0; i < area; ++i) {
                const int x = static_cast<int>(i % size.width);
                const int y = static_cast<int>(i / size.width);
                if ((kept[i] != before[i] && !marked(changed, x, y)) ||
                    (kept[i] != 0x00FFFFFF && !marked(drawn, x, y))) {
                    FAIL() << "tick " << t << ": (" << x << ", " << y << ") is "
                           << (marked(changed, x, y) ? "drawn" : "changed")
                           << " in an unmarked tile";
                }
            }
            if (t % 50 == 0) {
                expect_rects_cover_tiles(changed);
            }
        }
    }
}

// A frame that differs from the last in one operation moved, or in one left out or added,
// marks the tiles of that operation in both frames and no others.
TEST(RasterDamage, OnlyTheOperationsThatDifferMarkTheirTiles) {
    const TextFont& font = readout_font();
    ASSERT_NE(font.height, 0) << "no font file for the readouts";
    constexpr int width = 800;
    constexpr int height = 600;
    auto state = started_state();
    handle_key(*state, key::up);
    DrawingSurface base;
    for (int t = 0; t < 60; ++t) {
        run_timer_event(*state, base, width, height);
    }
    std::size_t line = 0; // a segment of the trail
    while (line < base.ops.size() && base.ops[line].kind != DrawKind::line) {
        ++line;
    }
    ASSERT_LT(line, base.ops.size());
    DrawOp moved = base.ops[line];
    for (int i = 0; i < 4; ++i) {
        moved.args[i] += 200;
    }
    enum Change { move, leave_out, add };
    for (const Change change : {move, leave_out, add}) {
        DrawingSurface next = base;
        DamageGrid want;
        reset_damage(want, width, height, false);
        if (change == move) {
            next.ops[line] = moved;
            mark_damage(want, base.ops[line]);
            mark_damage(want, moved);
        } else if (change == leave_out) {
            next.ops.erase(next.ops.begin() + static_cast<std::ptrdiff_t>(line));
            mark_damage(want, base.ops[line]);
        } else {
            next.ops.insert(next.ops.begin() + static_cast<std::ptrdiff_t>(line), moved);
            mark_damage(want, moved);
        }
        std::vector<std::uint32_t> kept(static_cast<std::size_t>(width) * height, untouched);
        std::vector<std::uint32_t> fresh(kept.size(), untouched);
        const PixelView view{kept.data(), width, height};
        DamageGrid drawn;
        DamageGrid changed;
        KeptFrame last;
        rasterize_over(base, view, font, drawn, changed, last);
        rasterize_over(next, view, font, drawn, changed, last);
        rasterize(next, PixelView{fresh.data(), width, height}, font);
        ASSERT_TRUE(kept == fresh) << "change " << change;
        EXPECT_TRUE(changed.tiles == want.tiles) << "change " << change;
    }
}

} // namespace
