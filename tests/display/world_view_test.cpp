// Tests of the world view: the wrapped view origin, the trail, the body, the wheels with their
// slip crosses and the axle lines, drawn on the recording surface.
#include "display/world_view.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/surface.h"
#include "sim/state.h"
#include "sim/tick.h"
#include "tests/recorded_ops.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

constexpr Colour trail_grey = 0xE6E6E6;
constexpr Colour body_red = 0x0000A0;
constexpr Colour wheel_green = 0x00A000;
constexpr Colour axle_blue = 0xA00000;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<DrawOp> world_ops(const AppState& state, int width, int height) {
    DrawingSurface surface;
    draw_world(state, surface, width, height);
    return surface.ops;
}

struct Px {
    int x;
    int y;
};

std::string line(Px a, Px b, Colour colour) {
    DrawOp op;
    op.kind = DrawKind::line;
    op.args[0] = a.x;
    op.args[1] = a.y;
    op.args[2] = b.x;
    op.args[3] = b.y;
    op.colour = colour;
    return describe(op);
}

std::string dot(int left, int top, int right, int bottom) {
    DrawOp op;
    op.kind = DrawKind::ellipse;
    op.args[0] = left;
    op.args[1] = top;
    op.args[2] = right;
    op.args[3] = bottom;
    op.colour = trail_grey;
    return describe(op);
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A closed outline a -> b -> c -> d -> a.
std::vector<std::string> outline(Px a, Px b, Px c, Px d, Colour colour) {
    return {line(a, b, colour), line(b, c, colour), line(c, d, colour), line(d, a, colour)};
}

// A wheel with corners A, B, C, D, crossed A -> C and B -> D while its axle slips.
std::vector<std::string> wheel(Px a, Px b, Px c, Px d, bool crossed) {
    std::vector<std::string> out = outline(a, b, c, d, wheel_green);
    if (crossed) {
        out.push_back(line(a, c, wheel_green));
        out.push_back(line(b, d, wheel_green));
    }
    return out;
}

// An unturned wheel (angle 0, ahead is up the screen) about its centre with half sizes ha
// across and hl along: A is the rear-left corner (f = -hl, r = -ha), so it lies hl below and
// ha left of the centre.
std::vector<std::string> upright_wheel(Px centre, int ha, int hl, bool crossed) {
    const Px a{centre.x - ha, centre.y + hl};
    const Px b{centre.x + ha, centre.y + hl};
    const Px c{centre.x + ha, centre.y - hl};
    const Px d{centre.x - ha, centre.y - hl};
    return wheel(a, b, c, d, crossed);
}

// The default car at the origin heading north at scale 20 in an 800 x 600 view: centre
// (400, 300), body 3 m x 1.5 m = 60 x 30 pixels, wheel centres 1 m = 20 pixels ahead and
// behind on the body's sides, wheels trunc(0.3 * 20) = 6 by trunc(0.7 * 20) = 14 pixels.
std::vector<std::string> start_car(bool front_slip, bool rear_slip) {
    std::vector<std::string> out =
        outline({385, 270}, {415, 270}, {415, 330}, {385, 330}, body_red);
    append(out, upright_wheel({385, 280}, 3, 7, front_slip));
    append(out, upright_wheel({415, 280}, 3, 7, front_slip));
    append(out, upright_wheel({415, 320}, 3, 7, rear_slip));
    append(out, upright_wheel({385, 320}, 3, 7, rear_slip));
    return out;
}

// The exact remainder of an integer-valued float, worked in integers: v = m * 2^e with a
// whole m and e >= 0, reduced by doubling modulo size. Mapped like the wrap: a positive
// multiple of size lands on size, a negative one on 0.
float exact_wrap(float v, float size) {
    int e = 0;
    const double frac = std::frexp(static_cast<double>(v), &e);
    long long m = static_cast<long long>(std::ldexp(frac, 24));
    e -= 24;
    const long long n = static_cast<long long>(size);
    const bool negative = m < 0;
    long long r = (negative ? -m : m) % n;
    for (; e > 0; --e) {
        r = (2 * r) % n;
    }
    if (negative) {
        return r == 0 ? 0.0f : static_cast<float>(n - r);
    }
    return r == 0 ? size : static_cast<float>(r);
}

TEST(WorldView, FirstFrameAtStartUp) {
    auto state = started_state();
    tick(*state);
    const auto ops = world_ops(*state, 800, 600);

    // The one trail point is where the car stands, a 4-pixel dot about the view's centre.
    std::vector<std::string> expected = {dot(398, 298, 402, 302)};
    append(expected, start_car(false, false));
    EXPECT_EQ(describe_all(ops), expected);

    // The front-left wheel spelled out: its centre (385, 280), 3 pixels either side, 7 ahead
    // and behind; the first corner is the rear-left one.
    ASSERT_GE(ops.size(), 9u);
    EXPECT_EQ(describe(ops[5]), "line 382 287 388 287 0x00a000");
    EXPECT_EQ(describe(ops[6]), "line 388 287 388 273 0x00a000");
    EXPECT_EQ(describe(ops[7]), "line 388 273 382 273 0x00a000");
    EXPECT_EQ(describe(ops[8]), "line 382 273 382 287 0x00a000");
}

struct OriginCase {
    const char* what;
    float x, y, scale;
    int width, height;
    float cx, cy;
};

TEST(WorldView, ViewOriginWrapsIntoTheClosedView) {
    const OriginCase cases[] = {
        {"start", 0, 0, 20, 800, 600, 400, 300},
        {"once each way: 1000 -> 200, 700 -> 100", 30, -20, 20, 800, 600, 200, 100},
        {"right and top edges are kept", 20, 15, 20, 800, 600, 800, 0},
        {"left and bottom edges are kept", -20, -15, 20, 800, 600, 0, 600},
        {"just past the edges: 805 -> 5, -5 -> 595", 20.25f, 15.25f, 20, 800, 600, 5, 595},
        {"2400 stops on the right edge", 100, 0, 20, 800, 600, 800, 300},
        {"-1600 stops on the left edge", -100, 0, 20, 800, 600, 0, 300},
        {"-1605 -> 795", -100.25f, 0, 20, 800, 600, 795, 300},
        {"odd sizes use truncated halves", 0, 0, 20, 801, 601, 400, 300},
        {"1 x 1 view: 5 -> 1, -5 -> 0", 0.25f, 0.25f, 20, 1, 1, 1, 0},
        {"negative scale reverses both axes: -200 -> 600, -100 -> 500", 30, -20, -20, 800, 600, 600,
         500},
        {"zero scale keeps the car at the centre", 1e30f, -1e30f, 0, 800, 600, 400, 300},
        // y * p = 300.0000305 (single), so cy = -2^-15 and cy + 600 rounds (to even) to 600:
        // the loop's own result, on the bottom edge.
        {"a tiny negative cy wraps onto the bottom edge", 0, 15.000001f, 20, 800, 600, 400, 600},
        // cy = 2e10 exactly (300 is lost below the 2048 spacing); subtracting 600 no longer
        // changes it. 2e10 = 33333333 * 600 + 200.
        {"adding H no longer changes cy, from above", 0, -1e9f, 20, 800, 600, 400, 200},
        // -2e10 = -33333334 * 600 + 400.
        {"adding H no longer changes cy, from below", 0, 1e9f, 20, 800, 600, 400, 400},
        // 2e10 = 25000000 * 800: a positive multiple lands on the right edge, as the loop
        // would stop there; a negative one on the left edge.
        {"a far multiple of W from the right", 1e9f, 0, 20, 800, 600, 800, 300},
        {"a far multiple of W from the left", -1e9f, 0, 20, 800, 600, 0, 300},
        // Without a positive size nothing is wrapped: 600 + 0 and 0 + 400; 600 - 400 and
        // -300 + 400.
        {"zero size is not wrapped", 30, -20, 20, 0, 0, 600, 400},
        {"negative size is not wrapped", 30, -20, 20, -800, -600, 200, 100},
    };
    for (const OriginCase& c : cases) {
        auto state = started_state();
        state->car.position = {c.x, c.y};
        state->scale = c.scale;
        const ViewOrigin o = view_origin(*state, c.width, c.height);
        EXPECT_EQ(o.x, c.cx) << c.what;
        EXPECT_EQ(o.y, c.cy) << c.what;
    }
}

// For every finite unwrapped value the origin lies in [0, size]; far beyond the size it is
// the exact remainder; a non-finite value is left as it is. Each call returns promptly.
TEST(WorldView, ViewOriginIsBoundedForEveryStateAndSize) {
    const float positions[] = {0,      1,       -1,       1e9f, -1e9f, 1e30f,
                               -1e30f, FLT_MAX, -FLT_MAX, inf,  -inf,  nan};
    const float scales[] = {20, 0, -5, 1e30f, -1e30f, FLT_MAX, inf, -inf, nan};
    const int sizes[][2] = {{1, 1}, {800, 600}, {3840, 2160}, {INT_MAX, INT_MAX}, {1, INT_MAX}};
    for (float pos : positions) {
        for (float p : scales) {
            for (const auto& size : sizes) {
                auto state = started_state();
                state->car.position = {pos, -pos};
                state->scale = p;
                const ViewOrigin o = view_origin(*state, size[0], size[1]);
                const float w = static_cast<float>(size[0]);
                const float h = static_cast<float>(size[1]);
                const float raw_x = pos * p + static_cast<float>(size[0] / 2);
                const float raw_y = static_cast<float>(size[1] / 2) - (-pos) * p;
                const float raws[] = {raw_x, raw_y};
                const float got[] = {o.x, o.y};
                const float limit[] = {w, h};
                for (int k = 0; k < 2; ++k) {
                    const std::string where = "position " + std::to_string(pos) + " scale " +
                                              std::to_string(p) + " size " +
                                              std::to_string(size[0]) + "x" +
                                              std::to_string(size[1]) + (k ? " y" : " x");
                    if (!std::isfinite(raws[k])) {
                        EXPECT_TRUE(got[k] == raws[k] ||
                                    (std::isnan(got[k]) && std::isnan(raws[k])))
                            << where;
                        continue;
                    }
                    EXPECT_GE(got[k], 0.0f) << where;
                    EXPECT_LE(got[k], limit[k]) << where;
                    // So far out that a step of the size is lost in the value's spacing.
                    if (std::fabs(raws[k]) > 0x1p25f * limit[k]) {
                        EXPECT_EQ(got[k], exact_wrap(raws[k], limit[k])) << where;
                    }
                }
            }
        }
    }
}

// A minimised window has no picture: nothing is drawn and nothing waits on the wrap.
TEST(WorldView, NoPositiveSizeDrawsNothing) {
    const int sizes[][2] = {{0, 600}, {800, 0}, {0, 0}, {-1, 600}, {800, -5}, {INT_MIN, INT_MIN}};
    for (const auto& size : sizes) {
        auto state = started_state();
        tick(*state);
        state->show_axle_lines = true;
        EXPECT_TRUE(world_ops(*state, size[0], size[1]).empty()) << size[0] << "x" << size[1];
    }
}

struct ExtremeCase {
    const char* what;
    float x, y, scale;
    int width, height;
    // Expected body corner x and y coordinates (all four alike), or the flag to skip.
    bool check_body;
    int body_x, body_y;
};

// States that used to hang the wrap, or that reach the int range, draw the whole car with
// saturated coordinates: trail, body, four crossed wheels and two axle lines.
TEST(WorldView, ExtremeStatesDrawTheWholeCarWithSaturatedPixels) {
    const ExtremeCase cases[] = {
        {"position +inf: unwrapped, x saturates", inf, 0, 20, 800, 600, false, 0, 0},
        {"position -inf", -inf, 0, 20, 800, 600, false, 0, 0},
        {"position NaN: every body pixel is 0", nan, nan, 20, 800, 600, true, 0, 0},
        {"scale NaN", 1, 2, nan, 800, 600, true, 0, 0},
        {"scale inf at the origin: 0 * inf is NaN", 0, 0, inf, 800, 600, true, 0, 0},
        {"position 1e30", 1e30f, 1e30f, 20, 800, 600, false, 0, 0},
        {"scale 1e30", 1, 2, 1e30f, 800, 600, false, 0, 0},
        {"scale -1e30", 1, 2, -1e30f, 800, 600, false, 0, 0},
        {"adding H no longer changes cy", 0, -1e9f, 20, 800, 600, false, 0, 0},
        {"1 x 1 view", 3, 4, 20, 1, 1, false, 0, 0},
        {"INT_MAX view", 0, 0, 20, INT_MAX, INT_MAX, false, 0, 0},
        {"INT_MAX view, far away", 1e30f, -1e30f, 20, INT_MAX, INT_MAX, false, 0, 0},
    };
    for (const ExtremeCase& c : cases) {
        auto state = started_state();
        state->car.position = {c.x, c.y};
        state->scale = c.scale;
        state->car.heading = 0.3f;
        state->car.steer_angle = 0.1f;
        state->front_slip = true;
        state->rear_slip = true;
        state->show_axle_lines = true;
        trail_append(state->trail, TrailPoint{0, 0});
        trail_append(state->trail, TrailPoint{c.x, c.y});
        const auto ops = world_ops(*state, c.width, c.height);
        ASSERT_EQ(ops.size(), 2u + 4u + 4u * 6u + 2u) << c.what;
        EXPECT_EQ(ops[0].kind, DrawKind::ellipse) << c.what;
        EXPECT_EQ(ops[1].kind, DrawKind::ellipse) << c.what;
        for (std::size_t i = 2; i < ops.size(); ++i) {
            EXPECT_EQ(ops[i].kind, DrawKind::line) << c.what << ": " << describe(ops[i]);
        }
        if (c.check_body) {
            for (int i = 2; i < 6; ++i) {
                EXPECT_EQ(ops[i].args[0], c.body_x) << c.what << ": " << describe(ops[i]);
                EXPECT_EQ(ops[i].args[1], c.body_y) << c.what << ": " << describe(ops[i]);
            }
        }
    }
}

TEST(WorldView, InfinitePositionSaturatesTheBodyAcross) {
    auto state = started_state();
    state->car.position = {inf, 0};
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_EQ(ops.size(), 20u);
    // x is +inf everywhere; y is unaffected: the body's top and bottom rows stay put.
    const std::vector<std::string> body = {
        line({INT_MAX, 270}, {INT_MAX, 270}, body_red),
        line({INT_MAX, 270}, {INT_MAX, 330}, body_red),
        line({INT_MAX, 330}, {INT_MAX, 330}, body_red),
        line({INT_MAX, 330}, {INT_MAX, 270}, body_red),
    };
    EXPECT_EQ(describe_all({ops.begin(), ops.begin() + 4}), body);
}

// A trail dot whose centre saturates has its whole box saturated: there is no room left in
// the int range for the radius.
TEST(WorldView, TrailDotFarOffThePictureSaturates) {
    auto state = started_state();
    state->car.position = {1e30f, 0};
    trail_append(state->trail, TrailPoint{0, 0});       // 2e31 pixels to the car's left
    trail_append(state->trail, TrailPoint{1e30f, inf}); // infinitely far up
    trail_append(state->trail, TrailPoint{inf, 0});     // infinitely far right
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(describe(ops[0]), dot(INT_MIN, 298, INT_MIN + 2, 302));
    EXPECT_EQ(ops[1].args[1], INT_MIN);
    EXPECT_EQ(ops[1].args[3], INT_MIN + 2);
    EXPECT_EQ(ops[2].args[0], INT_MAX - 2);
    EXPECT_EQ(ops[2].args[2], INT_MAX);
}

// The trail is placed about the car's wrapped position and is not wrapped itself.
TEST(WorldView, TrailAfterAWrapLiesOffThePicture) {
    auto state = started_state();
    state->car.position = {30, -20};                 // drawn at (200, 100) after the wrap
    trail_append(state->trail, TrailPoint{0, 0});    // 30 m west, 20 m north: (-400, -300)
    trail_append(state->trail, TrailPoint{31, -20}); // 1 m east: (220, 100)
    trail_append(state->trail, TrailPoint{30, -20}); // the car itself
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_EQ(ops.size(), 3u + 20u);
    EXPECT_EQ(describe(ops[0]), dot(-402, -302, -398, -298));
    EXPECT_EQ(describe(ops[1]), dot(218, 98, 222, 102));
    EXPECT_EQ(describe(ops[2]), dot(198, 98, 202, 102));
    EXPECT_EQ(ops[3].kind, DrawKind::line);
}

// A full trail is drawn oldest first, every point, before the car; the newest point is where
// the car is, so its dot is centred on the truncated view origin.
TEST(WorldView, FullTrailIsDrawnBeforeTheCar) {
    auto state = started_state();
    state->car.throttle = 100;
    state->car.steer_angle = 0.2f;
    for (int i = 0; i < 250; ++i) {
        tick(*state);
    }
    ASSERT_EQ(state->trail.count, trail_capacity);
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_EQ(ops.size(), trail_capacity + 20u);
    for (std::size_t i = 0; i < trail_capacity; ++i) {
        ASSERT_EQ(ops[i].kind, DrawKind::ellipse) << i;
        EXPECT_EQ(ops[i].colour, trail_grey) << i;
        EXPECT_EQ(ops[i].args[2] - ops[i].args[0], 4) << describe(ops[i]);
        EXPECT_EQ(ops[i].args[3] - ops[i].args[1], 4) << describe(ops[i]);
    }
    const ViewOrigin o = view_origin(*state, 800, 600);
    const DrawOp& newest = ops[trail_capacity - 1];
    EXPECT_EQ(newest.args[0] + 2, static_cast<int>(o.x)) << describe(newest);
    EXPECT_EQ(newest.args[1] + 2, static_cast<int>(o.y)) << describe(newest);
    // The oldest point is the position after tick 52, well behind the car.
    const DrawOp& oldest = ops[0];
    EXPECT_NE(describe(oldest), describe(newest));
    EXPECT_EQ(ops[trail_capacity].kind, DrawKind::line);
    EXPECT_EQ(ops[trail_capacity].colour, body_red);
}

// theta = 0.3, steering 0.1, scale 20: position (1, 2) puts the car at (20 + 400, 300 - 40).
// The expected pixels were worked out by hand with every product and sum rounded to single,
// where a double evaluation would move some corners by a pixel. The axle lines' far ends come from
// the centres before truncation: the front one ends at x = trunc(411.58 - 92.11) = 319, where the
// truncated centre would give 318.
TEST(WorldView, TurnedCarWithAxleLines) {
    auto state = started_state();
    state->car.position = {1, 2};
    state->car.heading = 0.3f;
    state->car.steer_angle = 0.1f;
    state->show_axle_lines = true;
    const ViewOrigin o = view_origin(*state, 800, 600);
    ASSERT_EQ(o.x, 420.0f);
    ASSERT_EQ(o.y, 260.0f);

    std::vector<std::string> expected =
        outline({414, 226}, {443, 235}, {425, 293}, {396, 284}, body_red);
    append(expected, wheel({405, 241}, {411, 243}, {416, 230}, {410, 228}, false));
    append(expected, wheel({434, 250}, {440, 252}, {445, 239}, {439, 237}, false));
    append(expected, wheel({423, 288}, {428, 290}, {432, 277}, {427, 275}, false));
    append(expected, wheel({394, 279}, {399, 281}, {403, 268}, {398, 266}, false));
    expected.push_back(line({411, 236}, {319, 197}, axle_blue));
    expected.push_back(line({399, 274}, {304, 245}, axle_blue));
    EXPECT_EQ(describe_all(world_ops(*state, 800, 600)), expected);
}

struct BodyCase {
    float heading;
    Vec2 position;
    float scale;
    Px corners[4]; // front-left, front-right, rear-right, rear-left
};

// The body-frame mapping rounds to single at every step: sine and cosine, each product, their
// sum, the scaling and the addition of the centre. Each case lands a corner within a rounding
// of a whole pixel, where a shortcut truncates to the other side: at 0.6435 (sin and cos near
// 0.6 and 0.8) double arithmetic after the rotation, or adding the scaled products to the
// centre one at a time, puts the front-left corner on row 266; at 4.857 unrounded sine and
// cosine put the rear-left corner on row 274; at 1.287 the shortcuts put it in column 446.
TEST(WorldView, BodyMappingRoundsEachStepToSingle) {
    const BodyCase cases[] = {
        {0.6435f, {0, 0}, 20, {{405, 267}, {429, 284}, {394, 333}, {370, 315}}},
        {4.857f, {3.375f, 2}, 24, {{442, 264}, {447, 229}, {519, 239}, {514, 275}}},
        {1.287f, {4, -4.75f}, 20, {{504, 372}, {513, 400}, {455, 417}, {447, 389}}},
    };
    for (const BodyCase& c : cases) {
        auto state = started_state();
        state->car.heading = c.heading;
        state->car.position = c.position;
        state->scale = c.scale;
        const auto ops = world_ops(*state, 800, 600);
        ASSERT_GE(ops.size(), 4u);
        const Px* k = c.corners;
        EXPECT_EQ(describe_all({ops.begin(), ops.begin() + 4}),
                  outline(k[0], k[1], k[2], k[3], body_red))
            << "heading " << c.heading;
    }
}

// The axle lines are 100 pixels long whatever the scale, towards the screen's left at
// heading 0, and come after all four wheels.
TEST(WorldView, AxleLinesOnlyWhileSwitchedOnAndAlways100PixelsLong) {
    const float scales[] = {1, 20, 100, -5};
    for (float p : scales) {
        auto state = started_state();
        state->scale = p;
        const auto without = world_ops(*state, 800, 600);
        state->show_axle_lines = true;
        const auto with = world_ops(*state, 800, 600);
        ASSERT_EQ(without.size(), 20u) << p;
        ASSERT_EQ(with.size(), 22u) << p;
        EXPECT_EQ(describe_all({with.begin(), with.begin() + 20}), describe_all(without)) << p;
        for (int i = 20; i < 22; ++i) {
            const DrawOp& op = with[i];
            EXPECT_EQ(op.colour, axle_blue) << p;
            EXPECT_EQ(op.args[0] - op.args[2], 100) << p << ": " << describe(op);
            EXPECT_EQ(op.args[1], op.args[3]) << p << ": " << describe(op);
        }
    }
    auto state = started_state();
    state->show_axle_lines = true;
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_EQ(ops.size(), 22u);
    EXPECT_EQ(describe(ops[20]), line({385, 280}, {285, 280}, axle_blue));
    EXPECT_EQ(describe(ops[21]), line({385, 320}, {285, 320}, axle_blue));
}

TEST(WorldView, SlipCrossesMarkTheSlippingAxleOnly) {
    const bool switches[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& s : switches) {
        auto state = started_state();
        state->front_slip = s[0];
        state->rear_slip = s[1];
        EXPECT_EQ(describe_all(world_ops(*state, 800, 600)), start_car(s[0], s[1]))
            << "front " << s[0] << " rear " << s[1];
    }
    // The front-left cross spelled out: corner to opposite corner, both ways.
    auto state = started_state();
    state->front_slip = true;
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_EQ(ops.size(), 24u);
    EXPECT_EQ(describe(ops[8]), "line 382 287 388 273 0x00a000");
    EXPECT_EQ(describe(ops[9]), "line 388 287 382 273 0x00a000");
}

struct WheelCase {
    float scale;
    Px centre; // front-left wheel: trunc(400 - 0.75 p), trunc(300 - p)
    int ha, hl;
};

// Pixel sizes are truncated, then halved in integer division towards zero.
TEST(WorldView, WheelHalfSizesTruncateTowardsZero) {
    const WheelCase cases[] = {
        {20, {385, 280}, 3, 7},    // 6 x 14
        {24, {382, 276}, 3, 8},    // 7.2 -> 7 wide, drawn 6 wide; 16.8 -> 16 long
        {-24, {418, 324}, -3, -8}, // -7 / 2 = -3, not -4
        {5, {396, 295}, 0, 1},     // 1.5 -> 1 -> 0; 3.5 -> 3 -> 1
        {1, {399, 299}, 0, 0},     // a wheel of one point
    };
    for (const WheelCase& c : cases) {
        auto state = started_state();
        state->scale = c.scale;
        const auto ops = world_ops(*state, 800, 600);
        ASSERT_EQ(ops.size(), 20u);
        EXPECT_EQ(describe_all({ops.begin() + 4, ops.begin() + 8}),
                  upright_wheel(c.centre, c.ha, c.hl, false))
            << "scale " << c.scale;
    }
    auto state = started_state();
    state->scale = 24;
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_EQ(ops.size(), 20u);
    EXPECT_EQ(ops[4].args[2] - ops[4].args[0], 6) << describe(ops[4]);
}

// A negative scale reverses both screen axes: the picture is the one at the positive scale
// turned half a turn about the view's centre, the car's offset from the centre included.
TEST(WorldView, NegativeScaleTurnsThePictureByHalfATurn) {
    const Vec2 positions[] = {{0, 0}, {1, 2}, {-3.5f, 1.25f}};
    for (const Vec2 pos : positions) {
        auto state = started_state();
        state->car.position = pos;
        state->front_slip = true;
        state->show_axle_lines = false;
        const auto upright = world_ops(*state, 800, 600);
        state->scale = -20;
        const auto turned = world_ops(*state, 800, 600);
        ASSERT_EQ(upright.size(), turned.size());
        for (std::size_t i = 0; i < upright.size(); ++i) {
            DrawOp reflected = upright[i];
            for (int k = 0; k < 4; k += 2) {
                reflected.args[k] = 800 - upright[i].args[k];
                reflected.args[k + 1] = 600 - upright[i].args[k + 1];
            }
            EXPECT_EQ(describe(turned[i]), describe(reflected)) << "op " << i;
        }
    }
    // The front-left wheel's first corner at scale -20: 3 pixels right of and 7 above its
    // centre (415, 320), the opposite of the upright picture.
    auto state = started_state();
    state->scale = -20;
    const auto ops = world_ops(*state, 800, 600);
    ASSERT_EQ(ops.size(), 20u);
    EXPECT_EQ(describe(ops[4]), line({418, 313}, {412, 313}, wheel_green));
}

} // namespace
