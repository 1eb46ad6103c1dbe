// The software rasterizer against GDI itself: every line, ellipse and arc drawn both through
// the GDI backend into a memory device context and by the rasterizer, and the pixels compared.
// Seeded and reproducible; a failure names the operation, the store and the first differences.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "controls/keys.h"
#include "display/draw_op_format.h"
#include "display/raster/rasterize.h"
#include "drive/timer_event.h"
#include "programs/windows/back_buffer.h"
#include "programs/windows/gdi_surface.h"
#include "sim/state.h"

using namespace rollvex;

namespace {

// A GDI back buffer and a rasterizer store of the same size, drawn side by side.
struct Pair {
    BackBuffer gdi;
    std::vector<std::uint32_t> store;
    std::vector<std::uint32_t> readback;
    std::vector<std::uint32_t> background; // what each single operation is drawn over
    int width = 0;
    int height = 0;
    PixelView view() { return PixelView{store.data(), width, height}; }
};

bool build_pair(Pair& p, int width, int height) {
    if (!build_back_buffer(p.gdi, nullptr, width, height)) {
        return false;
    }
    p.width = width;
    p.height = height;
    p.store.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    p.readback.assign(p.store.size(), 0);
    // Coloured stripes, none of them white, so that the white fill of an ellipse shows and
    // so does an operation that wrongly draws nothing.
    p.background.resize(p.store.size());
    for (std::size_t i = 0; i < p.background.size(); ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(i % static_cast<std::size_t>(width));
        const std::uint32_t y = static_cast<std::uint32_t>(i / static_cast<std::size_t>(width));
        p.background[i] = 0x204060u + ((x * 7u + y * 13u) % 64u) * 0x010203u;
    }
    return true;
}

// Both sides set to the background.
void load_background(Pair& p) {
    p.store = p.background;
    SetBitmapBits(p.gdi.surface.bitmap,
                  static_cast<DWORD>(p.background.size() * sizeof(std::uint32_t)),
                  p.background.data());
}

const TextFont no_font{};

void draw_both(Pair& p, const DrawOp& op) {
    gdi_draw(p.gdi.surface, op);
    rasterize_op(op, p.view(), no_font);
}

// The empty string when the GDI bitmap and the store hold the same pixels (the bitmap's unused
// top byte ignored), else where they differ: the count and the first few.
std::string differences(Pair& p) {
    const std::size_t bytes = p.store.size() * sizeof(std::uint32_t);
    if (GetBitmapBits(p.gdi.surface.bitmap, static_cast<LONG>(bytes), p.readback.data()) !=
        static_cast<LONG>(bytes)) {
        return "GetBitmapBits failed";
    }
    constexpr std::uint32_t rgb = 0x00FFFFFF;
    constexpr int shown = 6;
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < p.store.size(); ++i) {
        if (((p.readback[i] ^ p.store[i]) & rgb) != 0) {
            if (count < shown) {
                char line[96];
                std::snprintf(line, sizeof line, "\n  (%d, %d): gdi 0x%06x raster 0x%06x",
                              static_cast<int>(i % static_cast<std::size_t>(p.width)),
                              static_cast<int>(i / static_cast<std::size_t>(p.width)),
                              static_cast<unsigned>(p.readback[i] & rgb),
                              static_cast<unsigned>(p.store[i] & rgb));
                first += line;
            }
            ++count;
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ" + first;
}

std::string store_name(const Pair& p) {
    return std::to_string(p.width) + "x" + std::to_string(p.height);
}

// Random integers of the kinds that find faults: inside the store, on and next to its edges,
// near it, far off, and at the int limits and the sizes where the drawer changes its arithmetic.
class Coords {
  public:
    explicit Coords(std::uint32_t seed) : rng_(seed) {}

    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
    int range(int lo, int hi) { // inclusive
        return static_cast<int>(
            lo + static_cast<std::int64_t>(
                     rng_() % (static_cast<std::uint64_t>(std::int64_t{hi} - lo + 1))));
    }
    int any() { return static_cast<int>(static_cast<std::uint32_t>(rng_())); }

    int special() {
        static const int values[] = {INT_MIN,
                                     INT_MIN + 1,
                                     INT_MIN + 7,
                                     INT_MIN + 8,
                                     INT_MAX,
                                     INT_MAX - 1,
                                     INT_MAX - 7,
                                     -0x10000000,
                                     -0x10000000 + 1,
                                     0x10000000,
                                     0x10000000 - 1,
                                     0x10000000 + 7,
                                     -0x0FFFFFFF - 8,
                                     0x7FFFFFF8,
                                     -0x40000000,
                                     0x40000000,
                                     -65536,
                                     65535,
                                     -1,
                                     0};
        return values[below(sizeof values / sizeof values[0])];
    }

    // A coordinate along an axis of the store's extent n.
    int along(int n) {
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
            return range(0, n - 1);
        case 3:
            return range(-2, 2) + (below(2) == 0 ? 0 : n - 1);
        case 4:
        case 5:
            return range(-2 * n - 8, 3 * n + 8);
        case 6:
            return range(-100000, 100000);
        case 7:
            return any();
        case 8:
            return special() + range(-3, 3) * (below(2) == 0 ? 0 : 1);
        default:
            return range(-n / 2 - 3, n + n / 2 + 3);
        }
    }

    // Two box edges along an axis: ordinary boxes around the store, thin ones (0 to 3 wide),
    // large ones, and small ones at the ends of the int range; with wrapped, also pairs whose
    // difference does not fit an int. Either order.
    void box_edges(int n, bool wrapped, int& a, int& b) {
        const std::uint32_t roll = below(40);
        if (roll < 4) { // thin: 0, 1, 2 or 3 across
            a = along(n);
            b = a + static_cast<int>(below(4)) * (a > INT_MAX - 4 ? -1 : 1);
        } else if (roll < 5) {
            // large: up to 800,000 across (the drawer's 64-bit terms hold to about 1.3
            // million), reaching the store
            a = range(-400000, n);
            b = range(0, 400000);
        } else if (roll < 7 && wrapped) {
            a = range(INT_MIN, INT_MIN + 1000);
            b = range(INT_MAX - 1000, INT_MAX);
        } else if (roll < 8) {
            a = below(2) == 0 ? range(INT_MAX - 300, INT_MAX) : range(INT_MIN, INT_MIN + 300);
            b = a > 0 ? range(INT_MAX - 300, INT_MAX) : range(INT_MIN, INT_MIN + 300);
        } else if (roll < 20) {
            a = range(-n, 2 * n);
            b = range(-n, 2 * n);
        } else {
            a = range(-n / 4 - 2, n + n / 4 + 2);
            b = range(-n / 4 - 2, n + n / 4 + 2);
        }
        if (below(2) == 0) {
            std::swap(a, b);
        }
    }

  private:
    std::mt19937_64 rng_;
};

// Store sizes with how many of each kind's operations each gets: the small ones take most,
// the large ones a few (a compare there reads 33 MB).
struct StoreShare {
    int width;
    int height;
    int ops; // per kind
};
const StoreShare shares[] = {
    {1, 1, 600},     {1, 9, 400},     {9, 1, 400},      {2, 2, 400},      {3, 5, 400},
    {16, 16, 1600},  {33, 17, 1600},  {64, 64, 1600},   {97, 61, 1200},   {200, 150, 1000},
    {320, 240, 500}, {800, 600, 200}, {1920, 1080, 60}, {3840, 2160, 40},
};

using MakeOp = DrawOp (*)(Coords&, int, int);

DrawOp make_line(Coords& c, int w, int h) {
    DrawOp op;
    op.kind = DrawKind::line;
    op.args[0] = c.along(w);
    op.args[1] = c.along(h);
    switch (c.below(6)) {
    case 0: // short: every octant and its ties
        op.args[2] = op.args[0] + c.range(-6, 6);
        op.args[3] = op.args[1] + c.range(-6, 6);
        break;
    case 1: // horizontal or vertical
        if (c.below(2) == 0) {
            op.args[2] = c.along(w);
            op.args[3] = op.args[1];
        } else {
            op.args[2] = op.args[0];
            op.args[3] = c.along(h);
        }
        break;
    default:
        op.args[2] = c.along(w);
        op.args[3] = c.along(h);
        break;
    }
    op.colour = static_cast<Colour>(c.any()) & 0xFFFFFF;
    return op;
}

DrawOp make_ellipse(Coords& c, int w, int h) {
    DrawOp op;
    op.kind = DrawKind::ellipse;
    c.box_edges(w, true, op.args[0], op.args[2]);
    c.box_edges(h, true, op.args[1], op.args[3]);
    op.colour = static_cast<Colour>(c.any()) & 0xFFFFFF;
    return op;
}

// Whether GDI's own result is defined: for an ellipse box at least 2 * (width - 1)^2 high (width
// 3 or more), its fill leaves its first and last rows unset and reads them from memory it never
// wrote, which differs from run to run.
bool gdi_defined(const DrawOp& op) {
    if (op.kind != DrawKind::ellipse) {
        return true;
    }
    const std::int64_t w = std::llabs(std::int64_t{op.args[2]} - op.args[0]);
    const std::int64_t h = std::llabs(std::int64_t{op.args[3]} - op.args[1]);
    return w < 3 || w > INT_MAX || h > INT_MAX || h < 2 * (w - 1) * (w - 1);
}

// A ray point: anywhere, at the centre, on an axis through it, or far off.
void ray_point(Coords& c, const DrawOp& op, int w, int h, int& x, int& y) {
    const int cx = static_cast<int>((std::int64_t{op.args[0]} + op.args[2]) / 2);
    const int cy = static_cast<int>((std::int64_t{op.args[1]} + op.args[3]) / 2);
    switch (c.below(6)) {
    case 0:
        x = cx + c.range(-1, 1);
        y = cy + c.range(-1, 1);
        break;
    case 1:
        x = c.below(2) == 0 ? cx : c.along(w);
        y = x == cx ? c.along(h) : cy;
        break;
    case 2:
        x = c.any();
        y = c.any();
        break;
    default:
        x = c.along(w);
        y = c.along(h);
        break;
    }
}

// The box's sides stay below 2^31: the platform's arc walks a box whose side wraps beyond its
// point buffer.
DrawOp make_arc(Coords& c, int w, int h) {
    DrawOp op;
    op.kind = DrawKind::arc;
    c.box_edges(w, false, op.args[0], op.args[2]);
    c.box_edges(h, false, op.args[1], op.args[3]);
    ray_point(c, op, w, h, op.args[4], op.args[5]);
    if (c.below(8) == 0) { // equal rays
        op.args[6] = op.args[4];
        op.args[7] = op.args[5];
    } else {
        ray_point(c, op, w, h, op.args[6], op.args[7]);
    }
    return op;
}

// Every store of the table gets its share of operations of one kind, each drawn over the
// background and compared; returns how many were compared.
int compare_kind(MakeOp make, std::uint32_t seed) {
    Coords coords(seed);
    int compared = 0;
    for (const StoreShare& share : shares) {
        Pair p;
        if (!build_pair(p, share.width, share.height)) {
            ADD_FAILURE() << "no back buffer of " << share.width << "x" << share.height;
            continue;
        }
        for (int i = 0; i < share.ops; ++i) {
            DrawOp op = make(coords, p.width, p.height);
            while (!gdi_defined(op)) {
                op = make(coords, p.width, p.height);
            }
            load_background(p);
            draw_both(p, op);
            const std::string diff = differences(p);
            ++compared;
            if (!diff.empty()) {
                ADD_FAILURE() << format_draw_op(op) << "on " << store_name(p) << ": " << diff;
                release_back_buffer(p.gdi);
                return compared;
            }
        }
        release_back_buffer(p.gdi);
    }
    return compared;
}

TEST(RasterVsGdi, Lines) {
    const int n = compare_kind(make_line, 0x11u);
    std::printf("lines compared: %d\n", n);
    EXPECT_GE(n, 10000);
}

TEST(RasterVsGdi, Ellipses) {
    const int n = compare_kind(make_ellipse, 0x22u);
    std::printf("ellipses compared: %d\n", n);
    EXPECT_GE(n, 10000);
}

TEST(RasterVsGdi, Arcs) {
    const int n = compare_kind(make_arc, 0x33u);
    std::printf("arcs compared: %d\n", n);
    EXPECT_GE(n, 10000);
}

DrawOp op_of(DrawKind kind, std::initializer_list<int> args, Colour colour = 0x3050C0) {
    DrawOp op;
    op.kind = kind;
    int i = 0;
    for (int a : args) {
        op.args[i++] = a;
    }
    op.colour = kind == DrawKind::arc ? colour_black : colour;
    return op;
}

// Named cases at the edges of the rules, each on a 1x1, a 7x5 and a 64x48 store: lines
// through the whole int range, along the edges and at the scaling threshold; empty, one-pixel,
// two-pixel and thin boxes in all four corner orders; arcs with equal rays, rays through the
// centre and rays far outside, boxes at the ends of the range.
TEST(RasterVsGdi, EdgeCases) {
    constexpr int lo = INT_MIN;
    constexpr int hi = INT_MAX;
    constexpr int t = 0x10000000; // where the line drawer starts scaling ends down
    std::vector<DrawOp> cases = {
        op_of(DrawKind::line, {lo, lo, hi, hi}),
        op_of(DrawKind::line, {hi, hi, lo, lo}),
        op_of(DrawKind::line, {lo, hi, hi, lo}),
        op_of(DrawKind::line, {lo, 0, hi, 40}),
        op_of(DrawKind::line, {hi, 3, lo, 3}),
        op_of(DrawKind::line, {lo, 3, hi, 3}),
        op_of(DrawKind::line, {2, hi, 2, lo}),
        op_of(DrawKind::line, {2, lo, 2, hi}),
        op_of(DrawKind::line, {0, hi, 5, hi}),
        op_of(DrawKind::line, {t - 1, 2, -5, 9}),
        op_of(DrawKind::line, {t, 2, -5, 9}),
        op_of(DrawKind::line, {-t, 2, 50, 9}),
        op_of(DrawKind::line, {-t + 1, 2, 50, 9}),
        op_of(DrawKind::line, {3, -t, 5, t}),
        op_of(DrawKind::line, {0, 0, 0, 0}),
        op_of(DrawKind::line, {0, 0, 1, 0}),
        op_of(DrawKind::line, {0, 0, 1, 1}),
        op_of(DrawKind::line, {-1, -1, 7, 5}),
        op_of(DrawKind::line, {7, 5, -1, -1}),
        op_of(DrawKind::line, {6, 0, 0, 4}),
        op_of(DrawKind::line, {0, 4, 6, 0}),
        op_of(DrawKind::line, {1, 1, 5, 3}), // exact ties of the error term
        op_of(DrawKind::line, {5, 3, 1, 1}),
        op_of(DrawKind::line, {1, 3, 5, 1}),
        op_of(DrawKind::line, {5, 1, 1, 3}),
    };
    // Boxes of every small size from every corner.
    for (int w = 0; w <= 4; ++w) {
        for (int h = 0; h <= 4; ++h) {
            for (int order = 0; order < 4; ++order) {
                const int l = 1;
                const int tp = 1;
                const int x0 = order & 1 ? l + w : l;
                const int x1 = order & 1 ? l : l + w;
                const int y0 = order & 2 ? tp + h : tp;
                const int y1 = order & 2 ? tp : tp + h;
                cases.push_back(op_of(DrawKind::ellipse, {x0, y0, x1, y1}));
                cases.push_back(op_of(DrawKind::arc, {x0, y0, x1, y1, 0, 0, 6, 1}));
            }
        }
    }
    const std::vector<DrawOp> more = {
        op_of(DrawKind::ellipse, {lo, lo, hi, hi}),
        op_of(DrawKind::ellipse, {hi, hi, lo, lo}),
        op_of(DrawKind::ellipse, {lo, 1, hi, 4}),
        op_of(DrawKind::ellipse, {hi - 10, 0, hi, 5}),
        op_of(DrawKind::ellipse, {-10, hi - 5, 20, hi}),
        op_of(DrawKind::ellipse, {lo, 0, lo + 10, 5}),
        op_of(DrawKind::ellipse, {-1, -1, 8, 6}),
        op_of(DrawKind::ellipse, {-300, -200, 364, 248}),
        op_of(DrawKind::ellipse, {-400000, -300000, 400000, 300000}),
        op_of(DrawKind::ellipse, {30, 20, 34, 37}),         // the tallest defined 4-wide box
        op_of(DrawKind::arc, {0, 0, 7, 5, 3, 2, 3, 2}),     // both rays from the centre
        op_of(DrawKind::arc, {0, 0, 7, 5, 9, 2, 9, 2}),     // equal rays: once round
        op_of(DrawKind::arc, {0, 0, 7, 5, 9, 2, 9, 3}),     // nearly equal
        op_of(DrawKind::arc, {0, 0, 7, 5, 3, -9, 3, 9}),    // top to bottom through the left
        op_of(DrawKind::arc, {0, 0, 7, 5, 3, 9, 3, -9}),    // bottom to top through the right
        op_of(DrawKind::arc, {0, 0, 64, 48, hi, 0, lo, 0}), // rays at the int limits
        op_of(DrawKind::arc, {0, 0, 64, 48, 0, lo, 0, hi}),
        op_of(DrawKind::arc, {0, 0, 64, 48, lo, lo, hi, hi}),
        op_of(DrawKind::arc, {hi - 10, 0, hi, 5, 0, 0, 1, 1}),
        op_of(DrawKind::arc, {-400000, -300000, 400000, 300000, 1, -1, -1, -1}),
        op_of(DrawKind::arc, {-2, -3, 70, 51, 32, 24, 60, 60}),
    };
    cases.insert(cases.end(), more.begin(), more.end());
    for (const StoreShare& size :
         {StoreShare{1, 1, 0}, StoreShare{7, 5, 0}, StoreShare{64, 48, 0}}) {
        Pair p;
        ASSERT_TRUE(build_pair(p, size.width, size.height));
        for (const DrawOp& op : cases) {
            load_background(p);
            draw_both(p, op);
            const std::string diff = differences(p);
            EXPECT_TRUE(diff.empty())
                << format_draw_op(op) << "on " << store_name(p) << ": " << diff;
        }
        release_back_buffer(p.gdi);
    }
}

// The geometry of whole frames: random drives at several sizes, replayed without their text
// (text is measured separately) on both sides.
TEST(RasterVsGdi, WholeFramesOfRandomDrives) {
    static const std::uint32_t keys[] = {
        key::up,    key::up,    key::up,      key::up,        key::left,   key::left,
        key::right, key::right, key::down,    key::space,     key::insert, key::del,
        key::f1,    key::f2,    key::page_up, key::page_down, key::shift,
    };
    struct Size {
        int width;
        int height;
        int frames;
    };
    static const Size sizes[] = {
        {160, 120, 60}, {640, 480, 60}, {800, 600, 50}, {1920, 1080, 24}, {3840, 2160, 6}};
    std::mt19937 rng(0x44u);
    int compared = 0;
    for (const Size& size : sizes) {
        Pair p;
        ASSERT_TRUE(build_pair(p, size.width, size.height));
        for (int f = 0; f < size.frames; ++f) {
            AppState state;
            init_state(state);
            DrawingSurface frame;
            const int ticks = 20 + static_cast<int>(rng() % 400);
            for (int t = 0; t < ticks; ++t) {
                if (rng() % 3 == 0) {
                    handle_key(state, keys[rng() % (sizeof keys / sizeof keys[0])]);
                }
                run_timer_event(state, frame, p.width, p.height);
            }
            DrawingSurface geometry;
            for (const DrawOp& op : frame.ops) {
                if (op.kind != DrawKind::text) {
                    geometry.ops.push_back(op);
                }
            }
            gdi_replay(p.gdi.surface, geometry);
            rasterize(geometry, p.view(), no_font);
            const std::string diff = differences(p);
            ++compared;
            if (!diff.empty()) {
                ADD_FAILURE() << "frame " << f << " after " << ticks << " ticks on "
                              << store_name(p) << " (" << geometry.ops.size()
                              << " operations): " << diff;
                break;
            }
        }
        release_back_buffer(p.gdi);
    }
    std::printf("frames compared: %d\n", compared);
    EXPECT_GE(compared, 200);
}

} // namespace
