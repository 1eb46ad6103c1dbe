// Tests of the instrument panel (gauges, bars, dials, readouts) and of the whole frame of one
// tick, drawn on the recording surface.
#include "display/panel.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/keys.h"
#include "display/surface.h"
#include "display/world_view.h"
#include "sim/state.h"
#include "sim/tick.h"
#include "tests/recorded_ops.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

constexpr double pi = 3.14159265358979323846;

// The panel's operations in drawing order: two gauges of an ellipse and a line, two bars of
// two lines, five dials of an arc and a needle, nine readouts.
constexpr std::size_t panel_op_count = 4 + 4 + 10 + 9;
constexpr std::size_t first_readout = 18;

// The state of the first frame: start-up and one tick of a car at rest.
std::unique_ptr<AppState> first_frame_state() {
    auto state = started_state();
    tick(*state);
    return state;
}

std::vector<DrawOp> panel_ops(const AppState& state) {
    DrawingSurface surface;
    draw_panel(state, surface);
    return surface.ops;
}

std::vector<DrawOp> frame_ops(const AppState& state, int width, int height) {
    DrawingSurface surface;
    draw_frame(state, surface, width, height);
    return surface.ops;
}

std::vector<std::string> tail(const std::vector<DrawOp>& ops, std::size_t count) {
    const std::size_t from = ops.size() > count ? ops.size() - count : 0;
    return describe_all({ops.begin() + static_cast<std::ptrdiff_t>(from), ops.end()});
}

// The panel's readout rectangles: 20 pixels apart from y = 20, each 190 pixels high less
// 10 per line, between x = 10 and 410.
std::string readout(int line, const std::string& text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "text 10 %d 410 %d ", 20 + 20 * line, 210 + 10 * line);
    return buf + ("\"" + text + "\"");
}

TEST(Panel, FirstFrameAfterStartUp) {
    const std::vector<std::string> expected = {
        // Both velocities are zero: the gauge lines have zero length.
        "ellipse 500 70 600 170 0x646400",
        "line 550 120 550 120 0x646400",
        "ellipse 500 210 600 310 0x646400",
        "line 550 260 550 260 0x640000",
        // Throttle and brake 0: black frames, empty bars.
        "line 400 120 400 20 0x000000",
        "line 401 120 401 120 0x000064",
        "line 440 120 440 20 0x000000",
        "line 441 120 441 120 0x640000",
        // Arcs from (cx + 32, cy + 11) to (cx - 10, cy + 33) in a 70-pixel box; every angle is
        // 0, so every needle points 30 pixels straight up.
        "arc 385 125 455 195 452 171 410 193",
        "line 420 160 420 130 0x006400",
        "arc 385 165 455 235 452 211 410 233",
        "line 420 200 420 170 0x006400",
        "arc 385 205 455 275 452 251 410 273",
        "line 420 240 420 210 0x006400",
        "arc 415 245 485 315 482 291 440 313",
        "line 450 280 450 250 0x006400",
        "arc 415 285 485 355 482 331 440 353",
        "line 450 320 450 290 0x006400",
        // With zero slip angles the lateral forces are negative zeros, printed with the sign.
        "text 10 20 410 210 \"scale 20.0 pixels/m <PGUP,PGDN>\"",
        "text 10 40 410 220 \"alpha front 0.000000 deg\"",
        "text 10 60 410 230 \"alpha rear  0.000000 deg\"",
        "text 10 80 410 240 \"f.lat front    -0.00 N\"",
        "text 10 100 410 250 \"f.lat rear     -0.00 N\"",
        "text 10 120 410 260 \"force.x         0.00 N\"",
        "text 10 140 410 270 \"force.y lat     0.00 N\"",
        "text 10 160 410 280 \"torque          0.00 Nm\"",
        "text 10 180 410 290 \"ang.vel.        0.00 rad/s\"",
    };
    auto state = first_frame_state();
    EXPECT_EQ(describe_all(panel_ops(*state)), expected);
}

// The frame is the world view followed by the panel: at start-up one trail dot, 4 body lines
// and 16 wheel lines, then the panel; every operation but the texts takes a pen of its own,
// 38 for the car and the panel plus one for the trail dot.
TEST(Frame, FirstFrameIsTheWorldViewThenThePanel) {
    auto state = first_frame_state();
    const auto ops = frame_ops(*state, 800, 600);

    DrawingSurface world;
    draw_world(*state, world, 800, 600);
    std::vector<std::string> expected = describe_all(world.ops);
    const auto panel = describe_all(panel_ops(*state));
    expected.insert(expected.end(), panel.begin(), panel.end());
    EXPECT_EQ(describe_all(ops), expected);

    std::vector<DrawKind> kinds = {DrawKind::ellipse};
    kinds.insert(kinds.end(), 20, DrawKind::line);
    for (int gauge = 0; gauge < 2; ++gauge) {
        kinds.push_back(DrawKind::ellipse);
        kinds.push_back(DrawKind::line);
    }
    kinds.insert(kinds.end(), 4, DrawKind::line);
    for (int dial = 0; dial < 5; ++dial) {
        kinds.push_back(DrawKind::arc);
        kinds.push_back(DrawKind::line);
    }
    kinds.insert(kinds.end(), 9, DrawKind::text);
    ASSERT_EQ(ops.size(), kinds.size());
    std::size_t pens = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i].kind, kinds[i]) << "op " << i << ": " << describe(ops[i]);
        pens += ops[i].kind != DrawKind::text ? 1 : 0;
    }
    EXPECT_EQ(pens, 1u + 38u);
    EXPECT_EQ(describe(ops[1]), "line 385 270 415 270 0x0000a0");
    EXPECT_EQ(describe(ops[2]), "line 415 270 415 330 0x0000a0");
    EXPECT_EQ(describe(ops[3]), "line 415 330 385 330 0x0000a0");
    EXPECT_EQ(describe(ops[4]), "line 385 330 385 270 0x0000a0");
}

struct GaugeCase {
    const char* what;
    float forward, lateral; // body frame, m/s
    float vx, vy;           // world frame, m/s
    const char* body_line;
    const char* world_line;
};

// Gauges add the value to the fixed pixel in single precision and truncate the sum.
TEST(Panel, GaugesAddThenTruncate) {
    const GaugeCase cases[] = {
        {"5, 6 and 3, 4", 5, 6, 3, 4, "line 550 120 555 114 0x646400",
         "line 550 260 553 256 0x640000"},
        {"549.5 and 119.5 truncate to 549 and 119, not back to the centre", -0.5f, 0.5f, -0.5f,
         0.5f, "line 550 120 549 119 0x646400", "line 550 260 549 259 0x640000"},
        {"550.5 and 120.5 truncate to the centre", 0.5f, -0.5f, 0.5f, -0.5f,
         "line 550 120 550 120 0x646400", "line 550 260 550 260 0x640000"},
        {"negative components", -5.25f, -2.75f, -41.8f, -12.5f, "line 550 120 544 122 0x646400",
         "line 550 260 508 272 0x640000"},
        // 550 + 0.99999994 is 550.99999994, which single precision rounds up to 551 before
        // the truncation; so is 120 + 0.99999994 for the rightward and northward components.
        {"the sum is rounded to single first", 0.99999994f, -0.99999994f, 0.99999994f, -0.99999994f,
         "line 550 120 551 121 0x646400", "line 550 260 551 261 0x640000"},
    };
    for (const GaugeCase& c : cases) {
        auto state = first_frame_state();
        state->report.forward_speed = c.forward;
        state->report.lateral_speed = c.lateral;
        state->car.velocity = {c.vx, c.vy};
        const auto ops = describe_all(panel_ops(*state));
        ASSERT_EQ(ops.size(), panel_op_count);
        EXPECT_EQ(ops[0], "ellipse 500 70 600 170 0x646400") << c.what;
        EXPECT_EQ(ops[1], c.body_line) << c.what;
        EXPECT_EQ(ops[2], "ellipse 500 210 600 310 0x646400") << c.what;
        EXPECT_EQ(ops[3], c.world_line) << c.what;
    }
}

struct BarCase {
    float throttle, brake;
    const char* throttle_bar;
    const char* brake_bar;
};

TEST(Panel, BarsRiseFromTheirBase) {
    const BarCase cases[] = {
        {50, 0, "line 401 120 401 70 0x000064", "line 441 120 441 120 0x640000"},
        // A full brake reaches the top of its black frame line.
        {0, 100, "line 401 120 401 120 0x000064", "line 441 120 441 20 0x640000"},
        {100, 100, "line 401 120 401 20 0x000064", "line 441 120 441 20 0x640000"},
        {10, 0, "line 401 120 401 110 0x000064", "line 441 120 441 120 0x640000"},
        // 119.5 truncates to 119.
        {0.5f, 0.5f, "line 401 120 401 119 0x000064", "line 441 120 441 119 0x640000"},
    };
    for (const BarCase& c : cases) {
        auto state = first_frame_state();
        state->car.throttle = c.throttle;
        state->car.brake = c.brake;
        const auto ops = describe_all(panel_ops(*state));
        ASSERT_EQ(ops.size(), panel_op_count);
        EXPECT_EQ(ops[4], "line 400 120 400 20 0x000000");
        EXPECT_EQ(ops[5], c.throttle_bar) << "throttle " << c.throttle;
        EXPECT_EQ(ops[6], "line 440 120 440 20 0x000000");
        EXPECT_EQ(ops[7], c.brake_bar) << "brake " << c.brake;
    }
}

enum class Dial { steer, sideslip, yaw, slip_front, slip_rear };

struct DialCase {
    const char* what;
    Dial dial;
    double angle;
    const char* needle;
};

// Dial needles truncate the offsets 30 sin a and 30 cos a first, then add them to the centre.
TEST(Panel, DialsTruncateTheOffsetsFirst) {
    const DialCase cases[] = {
        // 30 sin(-0.05) = -1.499 -> -1, 30 cos(-0.05) = 29.96 -> 29; truncating 418.5 would
        // give 418.
        {"steering -0.05", Dial::steer, -0.05, "line 420 160 419 131 0x006400"},
        // 30 sin 0.35 = 10.29, 30 cos 0.35 = 28.18.
        {"front slip 0.35", Dial::slip_front, 0.35, "line 450 280 460 252 0x006400"},
        {"sideslip a quarter turn: horizontal", Dial::sideslip, pi / 2,
         "line 420 200 450 200 0x006400"},
        {"yaw angle pi: straight down", Dial::yaw, pi, "line 420 240 420 270 0x006400"},
        {"rear slip minus a quarter turn", Dial::slip_rear, -pi / 2,
         "line 450 320 420 320 0x006400"},
        {"front slip 2 pi (moving backwards): straight up", Dial::slip_front, 2 * pi,
         "line 450 280 450 250 0x006400"},
        // 30 sin(9 pi / 32) = 23.19, 30 cos(9 pi / 32) = 19.03: the steering's stop.
        {"full right steering", Dial::steer, 9 * pi / 32, "line 420 160 443 141 0x006400"},
        {"yaw angle -0.05", Dial::yaw, -0.05, "line 420 240 419 211 0x006400"},
    };
    const char* arcs[] = {
        "arc 385 125 455 195 452 171 410 193", "arc 385 165 455 235 452 211 410 233",
        "arc 385 205 455 275 452 251 410 273", "arc 415 245 485 315 482 291 440 313",
        "arc 415 285 485 355 482 331 440 353",
    };
    const char* upright[] = {
        "line 420 160 420 130 0x006400", "line 420 200 420 170 0x006400",
        "line 420 240 420 210 0x006400", "line 450 280 450 250 0x006400",
        "line 450 320 450 290 0x006400",
    };
    for (const DialCase& c : cases) {
        auto state = first_frame_state();
        switch (c.dial) {
        case Dial::steer:
            state->car.steer_angle = static_cast<float>(c.angle);
            break;
        case Dial::sideslip:
            state->report.sideslip = c.angle;
            break;
        case Dial::yaw:
            state->report.yaw_angle = c.angle;
            break;
        case Dial::slip_front:
            state->report.slip_front = c.angle;
            break;
        case Dial::slip_rear:
            state->report.slip_rear = c.angle;
            break;
        }
        const auto ops = describe_all(panel_ops(*state));
        ASSERT_EQ(ops.size(), panel_op_count);
        const int shown = static_cast<int>(c.dial);
        for (int d = 0; d < 5; ++d) {
            EXPECT_EQ(ops[8 + 2 * d], arcs[d]) << c.what;
            EXPECT_EQ(ops[9 + 2 * d], d == shown ? c.needle : upright[d]) << c.what;
        }
    }
}

struct ReadoutCase {
    const char* what;
    void (*set)(AppState&);
    int line;
    const char* text;
};

// The readouts are printf conversions of the value in double precision. Expected texts were
// worked out by hand (0.35 rad = 20.0535228 degrees, 0.01 rad = 0.5729578 degrees).
TEST(Panel, ReadoutTexts) {
    const ReadoutCase cases[] = {
        {"nine characters, wider than the field, printed in full",
         [](AppState& s) { s.report.slip_front = 0.35; }, 1, "alpha front 20.053523 deg"},
        {"negative rear slip", [](AppState& s) { s.report.slip_rear = -0.35; }, 2,
         "alpha rear  -20.053523 deg"},
        {"small rear slip", [](AppState& s) { s.report.slip_rear = 0.01; }, 2,
         "alpha rear  0.572958 deg"},
        {"front force at the clamp", [](AppState& s) { s.report.lateral_front = -14700; }, 3,
         "f.lat front -14700.00 N"},
        {"rear force", [](AppState& s) { s.report.lateral_rear = 1234.5f; }, 4,
         "f.lat rear   1234.50 N"},
        {"forward force", [](AppState& s) { s.report.force_x = 10000; }, 5,
         "force.x     10000.00 N"},
        {"a small negative force rounds to -0.00", [](AppState& s) { s.report.force_y = -0.004f; },
         6, "force.y lat    -0.00 N"},
        {"torque wider than the field", [](AppState& s) { s.report.torque = 1e6; }, 7,
         "torque      1000000.00 Nm"},
        {"infinite torque", [](AppState& s) { s.report.torque = HUGE_VAL; }, 7,
         "torque           inf Nm"},
        {"yaw rate", [](AppState& s) { s.car.angular_velocity = -1.5f; }, 8,
         "ang.vel.       -1.50 rad/s"},
        {"scale 1", [](AppState& s) { s.scale = 1; }, 0, "scale 1.0 pixels/m <PGUP,PGDN>"},
        {"scale 100", [](AppState& s) { s.scale = 100; }, 0, "scale 100.0 pixels/m <PGUP,PGDN>"},
        {"scale -5", [](AppState& s) { s.scale = -5; }, 0, "scale -5.0 pixels/m <PGUP,PGDN>"},
        {"scale 0", [](AppState& s) { s.scale = 0; }, 0, "scale 0.0 pixels/m <PGUP,PGDN>"},
        // The largest float has 39 digits: 56 characters in all, no cut.
        {"largest float yaw rate", [](AppState& s) { s.car.angular_velocity = FLT_MAX; }, 8,
         "ang.vel.    340282346638528859811704183484516925440.00 rad/s"},
        {"largest float lateral force", [](AppState& s) { s.report.lateral_front = -FLT_MAX; }, 3,
         "f.lat front -340282346638528859811704183484516925440.00 N"},
        // Longer lines are cut at 79 characters: 12 of label and the first 67 digits of the
        // value. The double nearest 1e300 is 10000000000000000525047602552044202487044685...
        {"huge torque is cut", [](AppState& s) { s.report.torque = 1e300; }, 7,
         "torque      1000000000000000052504760255204420248704468581108159154915854115511"},
        // 1e300 rad is 5.729577951308233e301 degrees.
        {"huge slip angle is cut", [](AppState& s) { s.report.slip_front = 1e300; }, 1,
         "alpha front 5729577951308233003734308286284368972821163885707296942999620707032"},
    };
    for (const ReadoutCase& c : cases) {
        auto state = first_frame_state();
        c.set(*state);
        const auto ops = panel_ops(*state);
        ASSERT_EQ(ops.size(), panel_op_count);
        const DrawOp& op = ops[first_readout + c.line];
        EXPECT_EQ(describe(op), readout(c.line, c.text)) << c.what;
        EXPECT_LE(op.text.size(), 79u) << c.what;
    }
}

// Nothing of the panel depends on the view size or the zoom except the scale readout's value.
TEST(Frame, PanelIsFixedWhateverTheViewSizeAndZoom) {
    auto state = first_frame_state();
    const auto baseline = tail(frame_ops(*state, 800, 600), panel_op_count);
    const int sizes[][2] = {{800, 600}, {1, 1},       {3840, 2160},      {0, 0},
                            {0, 600},   {INT_MAX, 1}, {INT_MAX, INT_MAX}};
    const float scales[] = {20, 1, 100, -5, 1e30f};
    const char* scale_lines[] = {
        "scale 20.0 pixels/m <PGUP,PGDN>", "scale 1.0 pixels/m <PGUP,PGDN>",
        "scale 100.0 pixels/m <PGUP,PGDN>", "scale -5.0 pixels/m <PGUP,PGDN>",
        // 1e30 in single precision is 1000000015047466219876688855040.
        "scale 1000000015047466219876688855040.0 pixels/m <PGUP,PGDN>"};
    for (const auto& size : sizes) {
        for (std::size_t k = 0; k < std::size(scales); ++k) {
            state->scale = scales[k];
            const auto ops = frame_ops(*state, size[0], size[1]);
            auto expected = baseline;
            expected[first_readout] = readout(0, scale_lines[k]);
            EXPECT_EQ(tail(ops, panel_op_count), expected)
                << size[0] << "x" << size[1] << " scale " << scales[k];
            const std::size_t world = size[0] > 0 && size[1] > 0 ? 21 : 0;
            EXPECT_EQ(ops.size(), world + panel_op_count) << size[0] << "x" << size[1];
        }
    }
}

// A drive from start-up: throttle 60, half a second straight, then 0.3 s steering right with
// the front axle slipping, axle lines on and the zoom at 24, in a view 60 pixels high. The car
// has crossed the top edge and wraps to the bottom, so most of its 80 trail dots lie below the
// picture. Recorded from a run; checked by hand in its fixed parts: the panel's frames and
// arcs, the newest dot on the view origin, 4 body lines, two crossed front wheels and two
// plain rear ones, then two axle lines 100 pixels long.
const char* const golden_frame[] = {
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 87 162 91 0xe6e6e6",
    "ellipse 158 86 162 90 0xe6e6e6",
    "ellipse 158 86 162 90 0xe6e6e6",
    "ellipse 158 86 162 90 0xe6e6e6",
    "ellipse 158 86 162 90 0xe6e6e6",
    "ellipse 158 86 162 90 0xe6e6e6",
    "ellipse 158 86 162 90 0xe6e6e6",
    "ellipse 158 85 162 89 0xe6e6e6",
    "ellipse 158 85 162 89 0xe6e6e6",
    "ellipse 158 85 162 89 0xe6e6e6",
    "ellipse 158 85 162 89 0xe6e6e6",
    "ellipse 158 85 162 89 0xe6e6e6",
    "ellipse 158 84 162 88 0xe6e6e6",
    "ellipse 158 84 162 88 0xe6e6e6",
    "ellipse 158 84 162 88 0xe6e6e6",
    "ellipse 158 84 162 88 0xe6e6e6",
    "ellipse 158 83 162 87 0xe6e6e6",
    "ellipse 158 83 162 87 0xe6e6e6",
    "ellipse 158 83 162 87 0xe6e6e6",
    "ellipse 158 82 162 86 0xe6e6e6",
    "ellipse 158 82 162 86 0xe6e6e6",
    "ellipse 158 82 162 86 0xe6e6e6",
    "ellipse 158 81 162 85 0xe6e6e6",
    "ellipse 158 81 162 85 0xe6e6e6",
    "ellipse 158 81 162 85 0xe6e6e6",
    "ellipse 158 80 162 84 0xe6e6e6",
    "ellipse 158 80 162 84 0xe6e6e6",
    "ellipse 158 80 162 84 0xe6e6e6",
    "ellipse 158 79 162 83 0xe6e6e6",
    "ellipse 158 79 162 83 0xe6e6e6",
    "ellipse 158 78 162 82 0xe6e6e6",
    "ellipse 158 78 162 82 0xe6e6e6",
    "ellipse 158 78 162 82 0xe6e6e6",
    "ellipse 158 77 162 81 0xe6e6e6",
    "ellipse 158 77 162 81 0xe6e6e6",
    "ellipse 158 76 162 80 0xe6e6e6",
    "ellipse 158 76 162 80 0xe6e6e6",
    "ellipse 158 75 162 79 0xe6e6e6",
    "ellipse 158 75 162 79 0xe6e6e6",
    "ellipse 158 74 162 78 0xe6e6e6",
    "ellipse 158 74 162 78 0xe6e6e6",
    "ellipse 158 73 162 77 0xe6e6e6",
    "ellipse 158 73 162 77 0xe6e6e6",
    "ellipse 158 72 162 76 0xe6e6e6",
    "ellipse 158 72 162 76 0xe6e6e6",
    "ellipse 158 71 162 75 0xe6e6e6",
    "ellipse 158 71 162 75 0xe6e6e6",
    "ellipse 158 70 162 74 0xe6e6e6",
    "ellipse 158 69 162 73 0xe6e6e6",
    "ellipse 158 69 162 73 0xe6e6e6",
    "ellipse 158 68 162 72 0xe6e6e6",
    "ellipse 158 68 162 72 0xe6e6e6",
    "ellipse 158 67 162 71 0xe6e6e6",
    "ellipse 158 66 162 70 0xe6e6e6",
    "ellipse 158 66 162 70 0xe6e6e6",
    "ellipse 158 65 162 69 0xe6e6e6",
    "ellipse 159 64 163 68 0xe6e6e6",
    "ellipse 159 64 163 68 0xe6e6e6",
    "ellipse 159 63 163 67 0xe6e6e6",
    "ellipse 159 62 163 66 0xe6e6e6",
    "ellipse 159 62 163 66 0xe6e6e6",
    "ellipse 159 61 163 65 0xe6e6e6",
    "ellipse 159 60 163 64 0xe6e6e6",
    "ellipse 159 60 163 64 0xe6e6e6",
    "ellipse 159 59 163 63 0xe6e6e6",
    "ellipse 160 58 164 62 0xe6e6e6",
    "ellipse 160 57 164 61 0xe6e6e6",
    "ellipse 160 57 164 61 0xe6e6e6",
    "line 147 21 182 24 0x0000a0",
    "line 182 24 177 96 0x0000a0",
    "line 177 96 141 93 0x0000a0",
    "line 141 93 147 21 0x0000a0",
    "line 140 39 145 41 0x00a000",
    "line 145 41 151 26 0x00a000",
    "line 151 26 146 24 0x00a000",
    "line 146 24 140 39 0x00a000",
    "line 140 39 151 26 0x00a000",
    "line 145 41 146 24 0x00a000",
    "line 176 42 181 44 0x00a000",
    "line 181 44 187 29 0x00a000",
    "line 187 29 182 27 0x00a000",
    "line 182 27 176 42 0x00a000",
    "line 176 42 187 29 0x00a000",
    "line 181 44 182 27 0x00a000",
    "line 174 91 180 92 0x00a000",
    "line 180 92 181 76 0x00a000",
    "line 181 76 175 75 0x00a000",
    "line 175 75 174 91 0x00a000",
    "line 138 88 144 89 0x00a000",
    "line 144 89 145 73 0x00a000",
    "line 145 73 139 72 0x00a000",
    "line 139 72 138 88 0x00a000",
    "line 146 33 52 -2 0xa00000",
    "line 142 81 42 74 0xa00000",
    "ellipse 500 70 600 170 0x646400",
    "line 550 120 553 119 0x646400",
    "ellipse 500 210 600 310 0x646400",
    "line 550 260 550 256 0x640000",
    "line 400 120 400 20 0x000000",
    "line 401 120 401 60 0x000064",
    "line 440 120 440 20 0x000000",
    "line 441 120 441 120 0x640000",
    "arc 385 125 455 195 452 171 410 193",
    "line 420 160 428 132 0x006400",
    "arc 385 165 455 235 452 211 410 233",
    "line 420 200 422 171 0x006400",
    "arc 385 205 455 275 452 251 410 273",
    "line 420 240 423 211 0x006400",
    "arc 415 245 485 315 482 291 440 313",
    "line 450 280 448 251 0x006400",
    "arc 415 285 485 355 482 331 440 353",
    "line 450 320 450 291 0x006400",
    "text 10 20 410 210 \"scale 24.0 pixels/m <PGUP,PGDN>\"",
    "text 10 40 410 220 \"alpha front -4.694227 deg\"",
    "text 10 60 410 230 \"alpha rear  -1.106923 deg\"",
    "text 10 80 410 240 \"f.lat front  1505.46 N\"",
    "text 10 100 410 250 \"f.lat rear    738.39 N\"",
    "text 10 120 410 260 \"force.x      5856.17 N\"",
    "text 10 140 410 270 \"force.y lat  2169.41 N\"",
    "text 10 160 410 280 \"torque        767.07 Nm\"",
    "text 10 180 410 290 \"ang.vel.        0.37 rad/s\"",
};

std::vector<DrawOp> scripted_drive_frame() {
    auto state = started_state();
    for (int i = 0; i < 6; ++i) {
        handle_key(*state, key::up);
    }
    for (int i = 0; i < 50; ++i) {
        tick(*state);
    }
    handle_key(*state, key::f1);
    for (int i = 0; i < 4; ++i) {
        handle_key(*state, key::page_down);
    }
    for (int i = 0; i < 3; ++i) {
        handle_key(*state, key::right);
    }
    handle_key(*state, key::insert);
    for (int i = 0; i < 30; ++i) {
        tick(*state);
    }
    return frame_ops(*state, 320, 60);
}

TEST(Frame, GoldenFrameAfterAScriptedDrive) {
    const auto actual = describe_all(scripted_drive_frame());
    const std::vector<std::string> expected(std::begin(golden_frame), std::end(golden_frame));
    if (actual != expected) {
        std::string listing;
        for (const std::string& op : actual) {
            listing += "    \"";
            for (char ch : op) {
                listing += ch == '"' ? std::string("\\\"") : std::string(1, ch);
            }
            listing += "\",\n";
        }
        ADD_FAILURE() << "the frame differs from the recorded one; it now reads:\n" << listing;
    }
}

} // namespace
