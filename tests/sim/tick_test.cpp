// Tests of the fixed-step tick and the trail, and a golden regression of a whole scripted drive.
#include "sim/tick.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/keys.h"
#include "sim/physics.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

// Throttle and steering, so that every tick leaves the car somewhere new.
std::unique_ptr<AppState> driving_state() {
    auto state = started_state();
    state->car.throttle = 100.0f;
    state->car.steer_angle = 0.15f;
    return state;
}

bool same_point(TrailPoint p, Vec2 position) {
    return std::memcmp(&p.x, &position.x, sizeof p.x) == 0 &&
           std::memcmp(&p.y, &position.y, sizeof p.y) == 0;
}

} // namespace

TEST(Tick, StepsByTheFixedHundredthOfASecond) {
    EXPECT_EQ(tick_seconds, 0.01f);
    auto ticked = driving_state();
    auto stepped = driving_state();
    for (int i = 0; i < 30; ++i) {
        tick(*ticked);
        step_car(*stepped, 0.01f);
    }
    EXPECT_EQ(std::memcmp(&ticked->car.position, &stepped->car.position, sizeof(Vec2)), 0);
    EXPECT_EQ(std::memcmp(&ticked->car.velocity, &stepped->car.velocity, sizeof(Vec2)), 0);
    EXPECT_EQ(ticked->car.heading, stepped->car.heading);
    EXPECT_EQ(ticked->car.angular_velocity, stepped->car.angular_velocity);
    EXPECT_EQ(std::memcmp(&ticked->report, &stepped->report, sizeof(StepReport)), 0);
}

TEST(Tick, FirstTickFromStartLeavesOnePointAtTheCar) {
    auto state = started_state();
    state->car.throttle = 100.0f;
    tick(*state);
    ASSERT_EQ(state->trail.count, 1u);
    EXPECT_TRUE(same_point(state->trail.points[0], state->car.position));
    EXPECT_GT(state->trail.points[0].y, 0.0f);
}

class TrailAfterTicks : public testing::TestWithParam<int> {};

// The trail holds the positions after the last min(n, 199) ticks, oldest first.
TEST_P(TrailAfterTicks, HoldsTheLatestPositionsOldestFirst) {
    const int ticks = GetParam();
    auto state = driving_state();
    std::vector<Vec2> positions; // positions[i] is the position after tick i + 1
    for (int i = 0; i < ticks; ++i) {
        tick(*state);
        positions.push_back(state->car.position);
    }
    const std::size_t held = std::min<std::size_t>(ticks, trail_capacity);
    ASSERT_EQ(state->trail.count, held);
    const std::size_t first = positions.size() - held;
    for (std::size_t i = 0; i < held; ++i) {
        ASSERT_TRUE(same_point(state->trail.points[i], positions[first + i]))
            << "point " << i << " should be the position after tick " << first + i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Tick, TrailAfterTicks, testing::Values(1, 2, 198, 199, 200, 201, 650));

TEST(Tick, AfterTwoHundredTicksTheTrailRunsFromTickTwoToTickTwoHundred) {
    auto state = driving_state();
    Vec2 after_tick_2;
    for (int i = 1; i <= 200; ++i) {
        tick(*state);
        if (i == 2) {
            after_tick_2 = state->car.position;
        }
    }
    ASSERT_EQ(state->trail.count, 199u);
    EXPECT_TRUE(same_point(state->trail.points[0], after_tick_2));
    EXPECT_TRUE(same_point(state->trail.points[198], state->car.position));
}

TEST(Tick, ResetInTheMiddleOfADriveRestartsTheTrail) {
    auto state = driving_state();
    for (int i = 0; i < 120; ++i) {
        tick(*state);
    }
    reset_car(*state);
    EXPECT_EQ(state->trail.count, 0u);
    state->car.throttle = 50.0f;
    tick(*state);
    ASSERT_EQ(state->trail.count, 1u);
    EXPECT_TRUE(same_point(state->trail.points[0], state->car.position));
    // The new point is near the origin, not where the car was before the reset.
    EXPECT_EQ(state->trail.points[0].x, 0.0f);
    EXPECT_LT(state->trail.points[0].y, 0.01f);
}

TEST(Tick, TrailAppendDropsTheOldestPointWhenFull) {
    Trail trail;
    for (int i = 0; i < 250; ++i) {
        trail_append(trail, TrailPoint{static_cast<float>(i), static_cast<float>(-i)});
        ASSERT_EQ(trail.count, std::min<std::size_t>(i + 1, trail_capacity));
    }
    for (std::size_t i = 0; i < trail_capacity; ++i) {
        ASSERT_EQ(trail.points[i].x, static_cast<float>(51 + i)) << i;
        ASSERT_EQ(trail.points[i].y, -static_cast<float>(51 + i)) << i;
    }
}

namespace {

// One part of the scripted drive: `events` events of one key, then `ticks` ticks.
struct DriveSegment {
    std::uint32_t key;
    int events;
    int ticks;
};

// 600 ticks. Standing still, the wheels are turned and push the car sideways; it pulls away
// steered, turns back left, slides on both axles, then on the front, spins on the slipping rear,
// brakes through a backwards slide and drives off again. The slow parts matter: near rest a
// change in the last bit of an acceleration reaches the velocity instead of being rounded away.
const DriveSegment scripted_drive[] = {
    {key::right, 2, 30},  // 2 pi/32 to the right while at rest
    {key::up, 10, 120},   // five taps: throttle 100
    {key::left, 4, 60},   // 2 pi/32 to the left, plus the residue of the double steps
    {key::space, 1, 40},  // both axles slip
    {key::insert, 1, 40}, // only the front slips
    {key::left, 2, 50},   // further left, and the front grips again
    {key::del, 1, 50},    // only the rear slips: the car spins
    {key::shift, 2, 80},  // brake held through press and release
    {key::up, 4, 80},     // brake off, throttle 40
    {key::down, 2, 50},   // throttle 20
};

// The car's motion at the end of each part of the drive. It is checked after every part because
// the clamped, damped model forgets small differences: a changed rounding can leave the car on
// the same bits a hundred ticks later.
//
// These values, and the final ones in the test, were recorded once from this code after checking
// that the drive behaves as the model should (speed rising towards its limit, yaw in the steered
// direction, the loss of grip on the slipping axles, the spin, the brake and the clamped forces
// of a backwards slide).
struct Motion {
    float x, y, vx, vy, heading, angular_velocity;
};

const Motion motion_after_segment[] = {
    {-0.000262271002f, 0.000105638304f, -0.0488935709f, 0.000691522437f, -0.000269852491f,
     -0.0499408692f},
    {1.2122761f, 4.64285564f, 3.23857427f, 7.2193718f, 0.41453445f, 0.678975046f},
    {3.03302026f, 10.2354612f, 2.10270786f, 11.407546f, 0.123940803f, -0.93994993f},
    {3.41972327f, 15.0040178f, -0.458479643f, 12.2242165f, -0.27423656f, -1.03331947f},
    {2.23562312f, 20.0324726f, -5.02734804f, 12.8692303f, -0.493981689f, -0.343537897f},
    {-2.12422085f, 25.882f, -12.2142792f, 9.19219303f, -1.23247468f, -1.93025732f},
    {-8.4043541f, 28.7346764f, -11.2014132f, 2.61914301f, -2.82235336f, -4.38025665f},
    {-13.3935041f, 30.0903873f, -3.11907029f, 0.236378014f, -4.69306946f, -1.41443777f},
    {-14.7858572f, 29.4527187f, -0.573014975f, -0.745497227f, -5.81849813f, -1.40648162f},
    {-14.8360615f, 29.1705418f, 0.221579388f, -0.205937579f, -6.52173758f, -1.40648162f},
};
static_assert(std::size(motion_after_segment) == std::size(scripted_drive));

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Collects every field that differs, with enough digits to round-trip.
struct Mismatch {
    std::string text;
    void add(const char* name, float actual, float expected) {
        if (!same_bits(actual, expected)) {
            append(name, actual, expected, "  %s: actual %.9g, expected %.9g\n");
        }
    }
    void add(const char* name, double actual, double expected) {
        if (!same_bits(actual, expected)) {
            append(name, actual, expected, "  %s: actual %.17g, expected %.17g\n");
        }
    }
    void append(const char* name, double actual, double expected, const char* format) {
        char line[160];
        std::snprintf(line, sizeof line, format, name, actual, expected);
        text += line;
    }
};

} // namespace

TEST(Tick, GoldenScriptedDrive) {
    auto state = started_state();
    const Car& car = state->car;
    std::string mismatches;
    int ticks = 0;
    for (std::size_t part = 0; part < std::size(scripted_drive); ++part) {
        const DriveSegment& segment = scripted_drive[part];
        const Motion& after = motion_after_segment[part];
        for (int i = 0; i < segment.events; ++i) {
            ASSERT_FALSE(handle_key(*state, segment.key));
        }
        for (int i = 0; i < segment.ticks; ++i) {
            tick(*state);
        }
        ticks += segment.ticks;
        Mismatch m;
        m.add("x", car.position.x, after.x);
        m.add("y", car.position.y, after.y);
        m.add("vx", car.velocity.x, after.vx);
        m.add("vy", car.velocity.y, after.vy);
        m.add("heading", car.heading, after.heading);
        m.add("angular_velocity", car.angular_velocity, after.angular_velocity);
        if (!m.text.empty()) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "after tick %d: {%.9g, %.9g, %.9g, %.9g, %.9g, %.9g}\n", ticks,
                          car.position.x, car.position.y, car.velocity.x, car.velocity.y,
                          car.heading, car.angular_velocity);
            mismatches += line + m.text;
        }
    }
    ASSERT_EQ(ticks, 600);

    const StepReport& r = state->report;
    Mismatch m;
    m.add("steer_angle", car.steer_angle, -0.392699093f);
    m.add("throttle", car.throttle, 20.0f);
    m.add("brake", car.brake, 0.0f);
    m.add("forward_speed", r.forward_speed, -0.263483673f);
    m.add("lateral_speed", r.lateral_speed, -0.0183673706f);
    m.add("yaw_angle", r.yaw_angle, -1.7559851769110881);
    m.add("sideslip", r.sideslip, -3.0719955318022607);
    m.add("slip_front", r.slip_front, -4.435281616086777);
    m.add("slip_rear", r.slip_rear, -1.3160103548911726);
    m.add("lateral_front", r.lateral_front, 14700.0f);
    m.add("lateral_rear", r.lateral_rear, 14700.0f);
    m.add("force_x", r.force_x, 2008.25159f);
    m.add("force_y", r.force_y, 28281.582f);
    m.add("torque", r.torque, 0.0); // the two clamped forces cancel
    m.add("trail first x", state->trail.points[0].x, -9.61891842f);
    m.add("trail first y", state->trail.points[0].y, 29.0038338f);
    if (!m.text.empty()) {
        mismatches += "at the end:\n" + m.text;
    }
    EXPECT_EQ(state->trail.count, trail_capacity);
    EXPECT_FALSE(state->front_slip);
    EXPECT_FALSE(state->rear_slip);
    EXPECT_TRUE(mismatches.empty()) << mismatches;
}
