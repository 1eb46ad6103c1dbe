// Reliability of the portable code under any input: every key code, and a long random mix of
// keys, ticks and frames at any view size and zoom, keep the state finite and within its
// limits, and every frame returns with a bounded number of drawing operations.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "controls/keys.h"
#include "sim/state.h"
#include "sim/tick.h"
#include "tests/soundness.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

using soundness::frame_fault;
using soundness::state_fault;

struct ViewSize {
    int width;
    int height;
};

// Window sizes worth drawing at: minimised, one pixel, one side empty, odd, common, the
// largest that the 16-bit words of a size message can carry.
const ViewSize view_sizes[] = {
    {0, 0},       {1, 1},       {0, 600},   {800, 0},   {1, 600},
    {800, 1},     {2, 3},       {640, 480}, {800, 600}, {1024, 767},
    {1920, 1080}, {3840, 2160}, {65535, 1}, {1, 65535}, {65535, 65535},
};
constexpr std::size_t view_size_count = sizeof view_sizes / sizeof view_sizes[0];

// The codes that have an action of their own, and Shift.
bool is_known_key(std::uint32_t code) {
    switch (code) {
    case key::shift:
    case key::escape:
    case key::space:
    case key::page_up:
    case key::page_down:
    case key::left:
    case key::up:
    case key::right:
    case key::down:
    case key::insert:
    case key::del:
    case key::f1:
    case key::f2:
    case key::f12:
        return true;
    default:
        return false;
    }
}

// Puts the car into a brisk turn with the axle lines on, so that the codes swept afterwards
// act on a moving car; `lock` steering events to the right, 0 ... 9.
void drive_briskly(AppState& s, int lock) {
    handle_key(s, key::f1);
    for (int i = 0; i < 10; ++i) {
        handle_key(s, key::up);
    }
    for (int i = 0; i < lock; ++i) {
        handle_key(s, key::right);
    }
    for (int i = 0; i < 50; ++i) {
        tick(s);
    }
}

// Every 16-bit code, and codes above it whose low bits name a known key, as a press and a
// release with a tick after each; a frame after every code at a size from the table.
TEST(KeySweep, EveryCodeKeepsTheStateSoundAndTheFramesBounded) {
    auto state = started_state();
    AppState& s = *state;
    DrawingSurface surface;
    std::uint32_t quits = 0;
    std::size_t frames = 0;
    auto apply = [&](std::uint32_t code) {
        const bool quit = handle_key(s, code);
        if (quit) {
            ++quits;
        }
        ASSERT_EQ(quit, code == key::escape) << "code " << code;
        std::string fault = state_fault(s);
        ASSERT_TRUE(fault.empty()) << "after code " << code << ": " << fault;
        tick(s);
        fault = state_fault(s);
        ASSERT_TRUE(fault.empty()) << "after the tick following code " << code << ": " << fault;
    };
    std::size_t codes = 0;
    auto sweep = [&](std::uint32_t code) {
        ++codes;
        apply(code);
        if (HasFatalFailure()) {
            return;
        }
        apply(code);
        if (HasFatalFailure()) {
            return;
        }
        const ViewSize v = view_sizes[code % view_size_count];
        const std::string fault = frame_fault(s, surface, v.width, v.height);
        ++frames;
        ASSERT_TRUE(fault.empty()) << "after code " << code << ": " << fault;
    };
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (code % 4096 == 0) {
            drive_briskly(s, static_cast<int>(code / 4096 % 10));
        }
        sweep(code);
        if (HasFatalFailure()) {
            return;
        }
    }
    const std::uint32_t high_codes[] = {0x10000u | key::up,
                                        0x10000u | key::escape,
                                        0x10000u | key::shift,
                                        0x100u | key::f12,
                                        0x7FFFFFFFu,
                                        0x80000000u,
                                        0xFFFFFFFFu};
    for (std::uint32_t code : high_codes) {
        sweep(code);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(quits, 2u); // Esc, pressed and released
    EXPECT_EQ(codes, 0x10000u + sizeof high_codes / sizeof high_codes[0]);
    std::printf("key sweep: %zu codes pressed and released, %zu frames\n", codes, frames);
}

// A code without an action of its own only releases the brake and clears the slip switches,
// whatever the state: nothing else of the car, the zoom or the trail moves.
TEST(KeySweep, CodesWithoutAnActionOnlyReleaseBrakeAndSlips) {
    auto state = started_state();
    AppState& s = *state;
    drive_briskly(s, 3);
    handle_key(s, key::page_down);
    std::uint32_t inert = 0;
    for (std::uint64_t wide = 0; wide <= 0xFFFFFFFFu; wide += wide < 0x20000 ? 1 : 0x10001) {
        const auto code = static_cast<std::uint32_t>(wide);
        if (is_known_key(code)) {
            continue;
        }
        // Brake held and both axles slipping before the code, so that its common path shows.
        handle_key(s, key::shift);
        s.front_slip = true;
        s.rear_slip = true;
        const Car before = s.car;
        const float scale = s.scale;
        const bool axle_lines = s.show_axle_lines;
        const std::size_t trail = s.trail.count;

        ASSERT_FALSE(handle_key(s, code)) << "code " << code;
        const Car& after = s.car;
        ASSERT_EQ(after.brake, 0.0f) << "code " << code;
        ASSERT_FALSE(s.front_slip) << "code " << code;
        ASSERT_FALSE(s.rear_slip) << "code " << code;
        const bool unchanged =
            after.position.x == before.position.x && after.position.y == before.position.y &&
            after.velocity.x == before.velocity.x && after.velocity.y == before.velocity.y &&
            after.heading == before.heading && after.angular_velocity == before.angular_velocity &&
            after.steer_angle == before.steer_angle && after.throttle == before.throttle &&
            s.scale == scale && s.show_axle_lines == axle_lines && s.trail.count == trail;
        ASSERT_TRUE(unchanged) << "code " << code << " changed more than the brake and slips";
        ++inert;
        if (code % 97 == 0) {
            tick(s);
        }
    }
    // 0x20000 codes less the 14 known ones, then every 0x10001st code up to 0xFFFFFFFF.
    EXPECT_EQ(inert, 0x20000u - 14u + 0xFFFEu);
}

// A random mix of a million events from a fixed seed. The draws are the raw output of the
// Mersenne twister, which the standard fixes exactly, so the sequence is the same everywhere.
class RandomDrive {
  public:
    explicit RandomDrive(std::uint32_t seed) : random_(seed) {}

    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
    std::uint32_t any() { return static_cast<std::uint32_t>(random_()); }

  private:
    std::mt19937 random_;
};

// The keys that do something, weighted towards driving: the accelerator more often up than
// down, steering both ways, the slip switches, the zoom and the axle lines. The brake, F12 and
// Esc come less often (see below).
const std::uint32_t driving_keys[] = {
    key::up,      key::up,        key::up,        key::up,        key::up,      key::up,
    key::down,    key::down,      key::down,      key::down,      key::left,    key::left,
    key::left,    key::left,      key::left,      key::right,     key::right,   key::right,
    key::right,   key::right,     key::space,     key::space,     key::insert,  key::insert,
    key::del,     key::del,       key::f1,        key::f2,        key::page_up, key::page_up,
    key::page_up, key::page_down, key::page_down, key::page_down,
};
constexpr std::uint32_t driving_key_count = sizeof driving_keys / sizeof driving_keys[0];

TEST(RandomDrive, AMillionEventsKeepTheStateSoundAndTheFramesBounded) {
    constexpr std::uint32_t events = 1000000;
    auto state = started_state();
    AppState& s = *state;
    DrawingSurface surface;
    RandomDrive random(20180611u);

    std::uint32_t ticks = 0;
    std::uint32_t keys = 0;
    std::uint32_t frames = 0;
    std::uint32_t resets = 0;
    float widest_scale = s.scale;
    float farthest = 0.0f;
    float fastest = 0.0f;
    std::uint32_t done = 0;
    std::string event;

    auto press = [&](std::uint32_t code) {
        const bool quit = handle_key(s, code);
        ++keys;
        if (quit != (code == key::escape)) {
            event = "code " + std::to_string(code) + " answered quit = " + std::to_string(quit);
            return false;
        }
        return true;
    };

    while (done < events) {
        // Per 100000 events: 30000 driving keys, 4000 other codes, 300 brakings, 10 Esc, 5
        // resets, 3 long runs of one zoom key, 10000 frames, and ticks for the rest.
        const std::uint32_t roll = random.below(100000);
        std::string fault;
        if (roll < 30000) {
            const std::uint32_t code = driving_keys[random.below(driving_key_count)];
            event = "key " + std::to_string(code);
            ASSERT_TRUE(press(code)) << event;
            ++done;
        } else if (roll < 34000) {
            const std::uint32_t code = random.below(2) == 0 ? random.any() : random.below(0x10000);
            event = "random code " + std::to_string(code);
            ASSERT_TRUE(press(code)) << event;
            ++done;
        } else if (roll < 34300) {
            event = "Shift";
            ASSERT_TRUE(press(key::shift)) << event;
            ++done;
        } else if (roll < 34310) {
            event = "Esc";
            ASSERT_TRUE(press(key::escape)) << event;
            ++done;
        } else if (roll < 34315) {
            // Rare, so that the car gets far from the origin between resets.
            event = "F12";
            ASSERT_TRUE(press(key::f12)) << event;
            ++resets;
            ++done;
        } else if (roll < 34318) {
            // A long run of one zoom key (up to 20000 events) takes the scale far from the
            // start, to huge, zero and negative values.
            const std::uint32_t code = random.below(2) == 0 ? key::page_up : key::page_down;
            const std::uint32_t run = 1 + random.below(20000);
            event = "a run of " + std::to_string(run) + " zoom keys " + std::to_string(code);
            for (std::uint32_t i = 0; i < run && done < events; ++i, ++done) {
                ASSERT_TRUE(press(code)) << event;
            }
        } else if (roll < 90000) {
            event = "tick";
            tick(s);
            ++ticks;
            ++done;
        } else {
            ViewSize v{static_cast<int>(1 + random.below(4096)),
                       static_cast<int>(1 + random.below(4096))};
            if (random.below(2) == 0) {
                v = view_sizes[random.below(view_size_count)];
            }
            event = "frame " + std::to_string(v.width) + " x " + std::to_string(v.height);
            fault = frame_fault(s, surface, v.width, v.height);
            ++frames;
            ++done;
        }
        if (fault.empty()) {
            fault = state_fault(s);
        }
        ASSERT_TRUE(fault.empty()) << "event " << done << " (" << event << "): " << fault;
        if (std::fabs(s.scale) > std::fabs(widest_scale)) {
            widest_scale = s.scale;
        }
        farthest = std::fmax(farthest,
                             std::fmax(std::fabs(s.car.position.x), std::fabs(s.car.position.y)));
        fastest = std::fmax(fastest, std::hypot(s.car.velocity.x, s.car.velocity.y));
    }
    std::printf("random drive: %u events: %u keys, %u ticks, %u frames, %u resets; "
                "widest scale %.0f pixels/m, farthest %.1f m, fastest %.2f m/s\n",
                done, keys, ticks, frames, resets, widest_scale, farthest, fastest);
    EXPECT_EQ(done, events);
}

// Hours of timer events with the keys held in one way: a million ticks is 4.4 hours of 16 ms
// timer events. Resistance bounds the speed, whatever the distance covered.
struct LongDrive {
    const char* name;
    std::uint32_t keys[12];
};

const LongDrive long_drives[] = {
    // Throttle 100 straight ahead, zoomed in: the position grows to hundreds of kilometres.
    {"full throttle straight",
     {key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up,
      key::f1}},
    // Full lock with the rear axle slipping (Delete comes last, so it stays set).
    {"full throttle full lock, rear slipping",
     {key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up, key::up,
      key::right, key::del}},
    // The held brake makes the car shudder about zero speed and creep.
    {"brake held, full lock left",
     {key::left, key::left, key::left, key::left, key::left, key::left, key::left, key::left,
      key::left, key::left, key::shift}},
};

TEST(LongDrive, AMillionTicksKeepTheStateSoundAndTheSpeedBounded) {
    // Level speed at full throttle, where 100 * 100 N = 30 u + 5 u^2 N: the positive root of
    // 5 u^2 + 30 u - 10000 = 0 is (-30 + sqrt(900 + 200000)) / 10 = 41.82 m/s.
    const double terminal = (-30.0 + std::sqrt(900.0 + 200000.0)) / 10.0;
    constexpr std::uint32_t ticks = 1000000;
    for (const LongDrive& drive : long_drives) {
        SCOPED_TRACE(drive.name);
        auto state = started_state();
        AppState& s = *state;
        DrawingSurface surface;
        // Zoom far in first, so that the view's wrap works on huge pixel positions.
        for (int i = 0; i < 20000; ++i) {
            handle_key(s, key::page_down);
        }
        for (std::uint32_t code : drive.keys) {
            if (code != 0) {
                handle_key(s, code);
            }
        }
        double fastest = 0.0;
        for (std::uint32_t i = 1; i <= ticks; ++i) {
            tick(s);
            const double speed = std::hypot(s.car.velocity.x, s.car.velocity.y);
            fastest = std::fmax(fastest, speed);
            if (i % 1000 == 0) {
                std::string fault = state_fault(s);
                if (fault.empty()) {
                    fault = frame_fault(s, surface, 3840, 2160);
                }
                ASSERT_TRUE(fault.empty()) << "tick " << i << ": " << fault;
            }
        }
        // A hair above the level speed: the single-precision steps can overshoot it slightly.
        EXPECT_LT(fastest, terminal + 0.01);
        EXPECT_EQ(s.trail.count, trail_capacity);
        std::printf("long drive, %s: %u ticks, fastest %.3f m/s, ends at (%.0f, %.0f) m\n",
                    drive.name, ticks, fastest, s.car.position.x, s.car.position.y);
    }
}

// Far-off and extreme states that keys cannot reach but a frame must still survive: a car
// thousands of kilometres from its trail, zooms far beyond any key count, values that are not
// finite. Every frame keeps its count of operations and every trail dot a box of at most
// 4 x 4 pixels, right and bottom edges never before left and top: a centre at the end of the
// int range has no room for the radius, and arithmetic that wrapped around would turn the box
// inside out (the sanitizer build catches the overflow itself).
TEST(ExtremeStates, FramesKeepTheirShape) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float positions[] = {0.0f, 1e7f, -1e7f, big, -big, inf, -inf, nan};
    const float scales[] = {20.0f, 0.0f, -1.0f, 16777216.0f, -16777216.0f, 1e30f, -big, inf, nan};
    DrawingSurface surface;
    for (float position : positions) {
        for (float scale : scales) {
            auto state = started_state();
            AppState& s = *state;
            handle_key(s, key::f1);
            handle_key(s, key::space); // both wheels crossed: the most operations
            for (int i = 0; i < 250; ++i) {
                tick(s);
            }
            // The trail stays near the origin while the car is moved away from it.
            s.car.position.x = position;
            s.car.position.y = -position;
            s.scale = scale;
            for (const ViewSize& v : view_sizes) {
                const std::string fault = frame_fault(s, surface, v.width, v.height);
                ASSERT_TRUE(fault.empty())
                    << "position " << position << ", scale " << scale << ": " << fault;
                for (const DrawOp& op : surface.ops) {
                    if (op.kind != DrawKind::ellipse || op.colour != 0xE6E6E6) {
                        continue;
                    }
                    const long long width = static_cast<long long>(op.args[2]) - op.args[0];
                    const long long height = static_cast<long long>(op.args[3]) - op.args[1];
                    ASSERT_TRUE(width >= 0 && width <= 4 && height >= 0 && height <= 4)
                        << "position " << position << ", scale " << scale << " in a " << v.width
                        << " x " << v.height << " view: a trail dot from (" << op.args[0] << ", "
                        << op.args[1] << ") to (" << op.args[2] << ", " << op.args[3] << ")";
                }
            }
            // The model goes on from such a state too, whatever values it then holds.
            for (int i = 0; i < 3; ++i) {
                tick(s);
            }
            const std::string fault = soundness::structure_fault(s);
            ASSERT_TRUE(fault.empty())
                << "position " << position << ", scale " << scale << ": " << fault;
        }
    }
}

} // namespace
