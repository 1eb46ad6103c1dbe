// Tests of the physics step: rest, straight-line driving, the brake at rest, reversing,
// steering, the lateral-force clamp, the terminal speeds and the mixed-precision arithmetic.
#include "numerics/trig.h"
#include "sim/physics.h"
#include "tests/started_state.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

using namespace rollvex;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float dt = 0.01f; // s, the tick's step

// Load on each axle in N, formed in double from the single-precision default mass.
const double axle_load = double{1500.0f} * 9.8 * 0.5;
// The clamped front or rear force, +-2 times the axle load rounded to single.
const float clamped_force = static_cast<float>(2.0f * axle_load);

std::uint32_t bits_of(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Equality that also tells +0 from -0 (and prints enough digits to round-trip on failure).
testing::AssertionResult same_bits(float actual, float expected) {
    if (bits_of(actual) == bits_of(expected)) {
        return testing::AssertionSuccess();
    }
    char text[96];
    std::snprintf(text, sizeof text, "actual %.9g, expected %.9g", actual, expected);
    return testing::AssertionFailure() << text;
}

testing::AssertionResult same_bits(double actual, double expected) {
    if (bits_of(actual) == bits_of(expected)) {
        return testing::AssertionSuccess();
    }
    char text[96];
    std::snprintf(text, sizeof text, "actual %.17g, expected %.17g", actual, expected);
    return testing::AssertionFailure() << text;
}

void expect_same_report(const StepReport& a, const StepReport& e) {
    EXPECT_TRUE(same_bits(a.forward_speed, e.forward_speed)) << "forward_speed";
    EXPECT_TRUE(same_bits(a.lateral_speed, e.lateral_speed)) << "lateral_speed";
    EXPECT_TRUE(same_bits(a.yaw_angle, e.yaw_angle)) << "yaw_angle";
    EXPECT_TRUE(same_bits(a.sideslip, e.sideslip)) << "sideslip";
    EXPECT_TRUE(same_bits(a.slip_front, e.slip_front)) << "slip_front";
    EXPECT_TRUE(same_bits(a.slip_rear, e.slip_rear)) << "slip_rear";
    EXPECT_TRUE(same_bits(a.lateral_front, e.lateral_front)) << "lateral_front";
    EXPECT_TRUE(same_bits(a.lateral_rear, e.lateral_rear)) << "lateral_rear";
    EXPECT_TRUE(same_bits(a.force_x, e.force_x)) << "force_x";
    EXPECT_TRUE(same_bits(a.force_y, e.force_y)) << "force_y";
    EXPECT_TRUE(same_bits(a.torque, e.torque)) << "torque";
}

void expect_same_car(const Car& a, const Car& e) {
    EXPECT_TRUE(same_bits(a.position.x, e.position.x)) << "position.x";
    EXPECT_TRUE(same_bits(a.position.y, e.position.y)) << "position.y";
    EXPECT_TRUE(same_bits(a.velocity.x, e.velocity.x)) << "velocity.x";
    EXPECT_TRUE(same_bits(a.velocity.y, e.velocity.y)) << "velocity.y";
    EXPECT_TRUE(same_bits(a.heading, e.heading)) << "heading";
    EXPECT_TRUE(same_bits(a.angular_velocity, e.angular_velocity)) << "angular_velocity";
    EXPECT_TRUE(same_bits(a.steer_angle, e.steer_angle)) << "steer_angle";
    EXPECT_TRUE(same_bits(a.throttle, e.throttle)) << "throttle";
    EXPECT_TRUE(same_bits(a.brake, e.brake)) << "brake";
}

// The step written out once more, operation by operation, with each rounding where the model
// puts it, as an independent check: a rounding moved, dropped or added in step_car shows up as
// a last-bit difference from this reference on some state.
struct ReferenceResult {
    Car car;
    StepReport report;
};

float reference_lateral(const CarType& t, double slip, double cornering, double load,
                        bool slipping) {
    float n = static_cast<float>(-cornering * slip);
    if (n > t.lateral_limit) {
        n = t.lateral_limit;
    }
    if (n < -t.lateral_limit) {
        n = -t.lateral_limit;
    }
    float force = static_cast<float>(n * load);
    if (slipping) {
        force = force * t.slipping_grip;
    }
    return force;
}

ReferenceResult reference_step(const AppState& state, float step) {
    const CarType& t = state.car_type;
    Car car = state.car;
    StepReport r;
    // The model's trigonometry is the correctly rounded one (judged by MPFR in tests/numerics/).
    const double s = cr::sin(double{car.heading});
    const double k = cr::cos(double{car.heading});
    const double d = car.steer_angle;
    const float u = static_cast<float>(double{car.velocity.x} * s + double{car.velocity.y} * k);
    const float w = static_cast<float>(double{car.velocity.x} * k - double{car.velocity.y} * s);
    const double q = double{t.wheelbase} * 0.5 * double{car.angular_velocity};
    r.forward_speed = u;
    r.lateral_speed = w;
    r.yaw_angle = u != 0.0f ? cr::atan2(q, double{u}) : 0.0;
    r.sideslip = u != 0.0f ? cr::atan2(double{w}, double{u}) : 0.0;
    r.slip_front = r.sideslip + r.yaw_angle - d;
    r.slip_rear = r.sideslip - r.yaw_angle;
    const double weight = double{t.mass} * 9.8;
    const double front_load = weight * t.front_load_share;
    const double rear_load = weight * (1.0 - t.front_load_share);
    r.lateral_front =
        reference_lateral(t, r.slip_front, t.cornering_front, front_load, state.front_slip);
    r.lateral_rear =
        reference_lateral(t, r.slip_rear, t.cornering_rear, rear_load, state.rear_slip);
    const float sigma = u > 0.0f ? 1.0f : -1.0f;
    float traction = (car.throttle - sigma * car.brake) * t.traction_per_unit;
    if (state.rear_slip) {
        traction = traction * t.slipping_grip;
    }
    const double du = u;
    const double dw = w;
    const double rolling = t.rolling_resistance;
    const double drag = t.drag;
    const float rf = static_cast<float>(-(du * rolling + du * std::fabs(du) * drag));
    const float rr = static_cast<float>(-(dw * rolling + dw * std::fabs(dw) * drag));
    r.force_x = static_cast<float>(((cr::sin(d) * 0.0 + double{traction}) + 0.0) + double{rf});
    r.force_y = static_cast<float>(
        ((cr::cos(d) * double{r.lateral_front} + 0.0) + double{r.lateral_rear}) + double{rr});
    const float torque_front = t.cg_to_front_axle * r.lateral_front;
    const float torque_rear = t.cg_to_rear_axle * r.lateral_rear;
    r.torque = double{torque_front - torque_rear};
    const float a_f = r.force_x / t.mass;
    const float a_r = r.force_y / t.mass;
    const double alpha = r.torque / double{t.inertia};
    const float ax = static_cast<float>(double{a_r} * k + double{a_f} * s);
    const float ay = static_cast<float>(double{a_f} * k - double{a_r} * s);
    car.velocity.x = car.velocity.x + step * ax;
    car.velocity.y = car.velocity.y + step * ay;
    car.position.x = car.position.x + step * car.velocity.x;
    car.position.y = car.position.y + step * car.velocity.y;
    car.angular_velocity = static_cast<float>(double{step} * alpha + double{car.angular_velocity});
    car.heading = car.heading + step * car.angular_velocity;
    return ReferenceResult{car, r};
}

} // namespace

TEST(Physics, RestStaysRestWithSignedZeros) {
    auto state = started_state();
    // The report is rewritten completely by a step, whatever it held before.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    StepReport& r = state->report;
    r.forward_speed = r.lateral_speed = r.lateral_front = r.lateral_rear = r.force_x = r.force_y =
        static_cast<float>(nan);
    r.yaw_angle = r.sideslip = r.slip_front = r.slip_rear = r.torque = nan;

    for (int i = 0; i < 100; ++i) {
        step_car(*state, dt);
    }
    const Car& car = state->car;
    for (float value : {car.position.x, car.position.y, car.velocity.x, car.velocity.y, car.heading,
                        car.angular_velocity}) {
        EXPECT_TRUE(same_bits(value, 0.0f));
    }
    EXPECT_TRUE(same_bits(r.forward_speed, 0.0f));
    EXPECT_TRUE(same_bits(r.lateral_speed, 0.0f));
    EXPECT_TRUE(same_bits(r.yaw_angle, 0.0));
    EXPECT_TRUE(same_bits(r.sideslip, 0.0));
    EXPECT_TRUE(same_bits(r.slip_front, 0.0));
    EXPECT_TRUE(same_bits(r.slip_rear, 0.0));
    // -5 times a slip angle of +0 is -0, and the clamp, the load and the sum keep the sign of
    // the lateral forces; the totals and the torque come out as positive zeros.
    EXPECT_TRUE(same_bits(r.lateral_front, -0.0f));
    EXPECT_TRUE(same_bits(r.lateral_rear, -0.0f));
    EXPECT_TRUE(same_bits(r.force_x, 0.0f));
    EXPECT_TRUE(same_bits(r.force_y, 0.0f));
    EXPECT_TRUE(same_bits(r.torque, 0.0));
}

struct ThrottleCase {
    float throttle;
    bool front_slip;
    bool rear_slip;
    float traction; // N: throttle * 100, halved only while the rear axle slips
};

void PrintTo(const ThrottleCase& c, std::ostream* out) {
    *out << "throttle_" << c.throttle << (c.front_slip ? "_front_slip" : "")
         << (c.rear_slip ? "_rear_slip" : "");
}

class FirstThrottleStep : public testing::TestWithParam<ThrottleCase> {};

TEST_P(FirstThrottleStep, MovesTheCarAlongItsHeadingWithTheNewVelocity) {
    const ThrottleCase c = GetParam();
    auto state = started_state();
    state->car.throttle = c.throttle;
    state->front_slip = c.front_slip;
    state->rear_slip = c.rear_slip;
    step_car(*state, dt);

    const float a_f = c.traction / 1500.0f;
    const float speed = dt * a_f;
    const float distance = dt * speed; // the position moves with the new velocity
    const Car& car = state->car;
    EXPECT_TRUE(same_bits(state->report.force_x, c.traction));
    EXPECT_TRUE(same_bits(car.velocity.y, speed));
    EXPECT_TRUE(same_bits(car.velocity.x, 0.0f));
    EXPECT_TRUE(same_bits(car.position.y, distance));
    EXPECT_TRUE(same_bits(car.position.x, 0.0f));
    EXPECT_TRUE(same_bits(car.heading, 0.0f));
    EXPECT_TRUE(same_bits(car.angular_velocity, 0.0f));
    // The report holds the speeds the step started from, and straight ahead from the start
    // the lateral forces are still negative zeros.
    EXPECT_TRUE(same_bits(state->report.forward_speed, 0.0f));
    EXPECT_TRUE(same_bits(state->report.lateral_front, -0.0f));
    EXPECT_TRUE(same_bits(state->report.lateral_rear, -0.0f));
    EXPECT_TRUE(same_bits(state->report.force_y, 0.0f));
    EXPECT_TRUE(same_bits(state->report.torque, 0.0));

    // The second step reports the first step's speed along the heading.
    step_car(*state, dt);
    EXPECT_TRUE(same_bits(state->report.forward_speed, speed));
    EXPECT_TRUE(same_bits(state->report.lateral_front, -0.0f));
    EXPECT_TRUE(same_bits(state->report.force_y, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Physics, FirstThrottleStep,
                         testing::Values(ThrottleCase{100.0f, false, false, 10000.0f},
                                         ThrottleCase{100.0f, true, false, 10000.0f},
                                         ThrottleCase{100.0f, false, true, 5000.0f},
                                         ThrottleCase{100.0f, true, true, 5000.0f},
                                         ThrottleCase{30.0f, false, false, 3000.0f}));

TEST(Physics, BrakeAtRestShuddersThroughTheReversingSlipAngle) {
    auto state = started_state();
    state->car.brake = 100.0f;
    const Car& car = state->car;
    const StepReport& r = state->report;

    // Standing still counts as moving backwards, so the brake first pushes the car forwards.
    step_car(*state, dt);
    EXPECT_TRUE(same_bits(r.force_x, 10000.0f));
    EXPECT_TRUE(same_bits(car.velocity.y, dt * (10000.0f / 1500.0f)));

    // Now moving forwards, the brake reverses and overshoots a little past zero.
    step_car(*state, dt);
    EXPECT_GT(r.forward_speed, 0.0f);
    EXPECT_LT(r.force_x, -10000.0f); // brake plus resistance
    EXPECT_LT(car.velocity.y, 0.0f);
    EXPECT_GT(car.velocity.y, -1e-4f);
    EXPECT_TRUE(same_bits(car.velocity.x, 0.0f));

    // Moving backwards along the heading: both angles are pi, the front slips by 2 pi and its
    // force sits at the clamp, pushing the car left and turning it anticlockwise.
    step_car(*state, dt);
    EXPECT_LT(r.forward_speed, 0.0f);
    EXPECT_TRUE(same_bits(r.yaw_angle, pi));
    EXPECT_TRUE(same_bits(r.sideslip, pi));
    EXPECT_TRUE(same_bits(r.slip_front, 2.0 * pi));
    EXPECT_TRUE(same_bits(r.slip_rear, 0.0));
    EXPECT_TRUE(same_bits(r.lateral_front, -clamped_force));
    EXPECT_TRUE(same_bits(r.lateral_rear, -0.0f));
    EXPECT_TRUE(same_bits(r.torque, double{-clamped_force}));
    EXPECT_LT(car.velocity.x, 0.0f);
    EXPECT_LT(car.angular_velocity, 0.0f);
    EXPECT_LT(car.heading, 0.0f);

    // Held on, the brake keeps the car creeping about its stopping point.
    for (int i = 0; i < 500; ++i) {
        step_car(*state, dt);
    }
    EXPECT_LT(std::hypot(car.velocity.x, car.velocity.y), 1.0f);
    EXPECT_LT(std::hypot(car.position.x, car.position.y), 1.0f);
    EXPECT_NE(car.position.x, 0.0f);
}

struct TerminalCase {
    const char* name;
    bool front_slip;
    bool rear_slip;
    float traction_per_unit; // N per unit of throttle
    double rolling;          // N per m/s
    double drag;             // N per (m/s)^2
    float rounded;           // m/s, the terminal speed to three significant digits
};

void PrintTo(const TerminalCase& c, std::ostream* out) {
    *out << c.name;
}

class TerminalSpeed : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalSpeed, LevelsOffWhereTractionMeetsResistance) {
    const TerminalCase c = GetParam();
    auto state = started_state();
    state->car_type.traction_per_unit = c.traction_per_unit;
    state->car_type.rolling_resistance = c.rolling;
    state->car_type.drag = c.drag;
    state->car.throttle = 100.0f;
    state->front_slip = c.front_slip;
    state->rear_slip = c.rear_slip;
    // 60 s of simulated time; the speed's time constant m / (c + 2 d u) near the end is at most
    // about 5 s in these cases.
    for (int i = 0; i < 6000; ++i) {
        step_car(*state, dt);
    }
    const float before = state->car.velocity.y;
    step_car(*state, dt);
    // traction T = c u + d u^2, so u = (sqrt(c^2 + 4 d T) - c) / (2 d), or T / c without drag;
    // the rear slip halves T.
    const double traction = 100.0 * c.traction_per_unit * (c.rear_slip ? 0.5 : 1.0);
    const double expected =
        c.drag == 0.0 ? traction / c.rolling
                      : (std::sqrt(c.rolling * c.rolling + 4.0 * c.drag * traction) - c.rolling) /
                            (2.0 * c.drag);
    EXPECT_NEAR(state->car.velocity.y, expected, 1e-3);
    EXPECT_NEAR(state->car.velocity.y, c.rounded, 0.05);
    EXPECT_NEAR(state->car.velocity.y, before, 1e-5);
    // Straight ahead the car stays on its line.
    EXPECT_TRUE(same_bits(state->car.velocity.x, 0.0f));
    EXPECT_TRUE(same_bits(state->car.position.x, 0.0f));
    EXPECT_TRUE(same_bits(state->car.heading, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, TerminalSpeed,
    testing::Values(TerminalCase{"BuiltIn", false, false, 100.0f, 30.0, 5.0, 41.8f},
                    // the front slip does not touch the traction
                    TerminalCase{"FrontSlip", true, false, 100.0f, 30.0, 5.0, 41.8f},
                    TerminalCase{"RearSlip", false, true, 100.0f, 30.0, 5.0, 28.8f},
                    TerminalCase{"MoreTraction", false, false, 180.0f, 30.0, 5.0, 57.1f},
                    TerminalCase{"DragOnly", false, false, 100.0f, 0.0, 4.0, 50.0f},
                    TerminalCase{"RollingOnly", false, false, 100.0f, 300.0, 0.0, 33.3f}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

// Without resistance nothing slows a car going straight: its speed stays the same to the bit.
TEST(Physics, WithoutResistanceTheCarCoastsAtItsSpeed) {
    auto state = started_state();
    state->car_type.rolling_resistance = 0.0;
    state->car_type.drag = 0.0;
    state->car.velocity = Vec2{0.0f, 23.5f};
    for (int i = 0; i < 1000; ++i) {
        step_car(*state, dt);
    }
    EXPECT_TRUE(same_bits(state->car.velocity.y, 23.5f));
    EXPECT_TRUE(same_bits(state->report.force_x, 0.0f));
}

// The load share and the stiffness make the front force of a car steered at rest, and the
// limit and the slipping grip its clamp: n = c_f * delta times the front load m g s, at most
// the limit times that load, times the grip while the front slips.
TEST(Physics, TyreConstantsSetTheFrontForceAndItsClamp) {
    struct Case {
        float steer_angle;
        bool front_slip;
        float expected; // N
    };
    const double front_load = double{1500.0f} * 9.8 * 0.6;
    const float delta = static_cast<float>(pi / 32.0);
    const Case cases[] = {
        {delta, false, static_cast<float>(static_cast<float>(3.0 * double{delta}) * front_load)},
        {0.5f, false, static_cast<float>(1.5f * front_load)}, // 3 * 0.5 = 1.5 is the limit
        {-0.6f, false, static_cast<float>(-1.5f * front_load)},
        {-0.6f, true, static_cast<float>(static_cast<float>(-1.5f * front_load) * 0.25f)},
    };
    for (const Case& c : cases) {
        auto state = started_state();
        state->car_type.front_load_share = 0.6;
        state->car_type.cornering_front = 3.0;
        state->car_type.lateral_limit = 1.5f;
        state->car_type.slipping_grip = 0.25f;
        state->car.steer_angle = c.steer_angle;
        state->front_slip = c.front_slip;
        step_car(*state, dt);
        SCOPED_TRACE(c.steer_angle);
        EXPECT_TRUE(same_bits(state->report.lateral_front, c.expected));
        EXPECT_TRUE(same_bits(state->report.lateral_rear, -0.0f));
        EXPECT_TRUE(same_bits(state->report.torque, double{c.expected})); // lever 1 m
    }
}

struct ReversingCase {
    const char* name;
    float heading;          // +0 or -0
    Vec2 velocity;          // backwards along the heading; the sign of the zero x matters
    float angular_velocity; // +0 or -0
    double slip_front;
    double slip_rear;
    float lateral_front;
    float lateral_rear;
    float force_y;
    double torque;
};

void PrintTo(const ReversingCase& c, std::ostream* out) {
    *out << c.name;
}

class Reversing : public testing::TestWithParam<ReversingCase> {};

// Backwards along the heading both angles are +-pi; the signs of the zero yaw speed and the zero
// lateral speed decide which axle slips by 2 pi and so sits at the clamp, and on which side.
TEST_P(Reversing, ClampsTheAxleThatTheSignsOfZeroPick) {
    const ReversingCase c = GetParam();
    auto state = started_state();
    state->car.heading = c.heading;
    state->car.velocity = c.velocity;
    state->car.angular_velocity = c.angular_velocity;
    step_car(*state, dt);
    const StepReport& r = state->report;
    EXPECT_TRUE(same_bits(r.forward_speed, -1.0f));
    EXPECT_EQ(std::fabs(r.yaw_angle), pi);
    EXPECT_EQ(std::fabs(r.sideslip), pi);
    EXPECT_TRUE(same_bits(r.slip_front, c.slip_front));
    EXPECT_TRUE(same_bits(r.slip_rear, c.slip_rear));
    EXPECT_TRUE(same_bits(r.lateral_front, c.lateral_front));
    EXPECT_TRUE(same_bits(r.lateral_rear, c.lateral_rear));
    EXPECT_TRUE(same_bits(r.force_y, c.force_y));
    EXPECT_TRUE(same_bits(r.torque, c.torque));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, Reversing,
    testing::Values(
        // Straight back from a northward heading: theta 0, velocity (0, -1), omega +0,
        // straight wheels. Both zero signs are positive, so the front axle takes the clamp.
        ReversingCase{"FrontClampsLeft", 0.0f, Vec2{0.0f, -1.0f}, 0.0f, 2.0 * pi, 0.0,
                      -clamped_force, -0.0f, -clamped_force, double{-clamped_force}},
        // A yaw speed of -0 gives a yaw angle of -pi: the rear slips instead.
        ReversingCase{"RearClampsLeft", 0.0f, Vec2{0.0f, -1.0f}, -0.0f, 0.0, 2.0 * pi, -0.0f,
                      -clamped_force, -clamped_force, double{clamped_force}},
        // A lateral speed of -0 gives a sideslip of -pi: the rear slips the other way.
        ReversingCase{"RearClampsRight", -0.0f, Vec2{-0.0f, -1.0f}, 0.0f, 0.0, -2.0 * pi, -0.0f,
                      clamped_force, clamped_force, double{-clamped_force}}),
    [](const testing::TestParamInfo<ReversingCase>& info) { return info.param.name; });

TEST(Physics, ForwardAlongTheHeadingHasNoLateralForceOrTorque) {
    auto state = started_state();
    state->car.velocity = Vec2{0.0f, 12.0f};
    step_car(*state, dt);
    const StepReport& r = state->report;
    EXPECT_TRUE(same_bits(r.forward_speed, 12.0f));
    EXPECT_TRUE(same_bits(r.slip_front, 0.0));
    EXPECT_TRUE(same_bits(r.slip_rear, 0.0));
    EXPECT_TRUE(same_bits(r.lateral_front, -0.0f));
    EXPECT_TRUE(same_bits(r.lateral_rear, -0.0f));
    EXPECT_TRUE(same_bits(r.force_y, 0.0f));
    EXPECT_TRUE(same_bits(r.torque, 0.0));
    // Only the resistance acts: 30 * 12 + 5 * 144 = 1080 N against the motion.
    EXPECT_TRUE(same_bits(r.force_x, -1080.0f));
    EXPECT_TRUE(same_bits(state->car.velocity.x, 0.0f));
}

TEST(Physics, NoForwardSpeedMeansZeroAnglesWhateverTheYawAndLateralSpeeds) {
    auto state = started_state();
    state->car.velocity = Vec2{3.0f, 0.0f}; // straight to the right of a car heading north
    state->car.angular_velocity = 1.5f;
    step_car(*state, dt);
    const StepReport& r = state->report;
    EXPECT_TRUE(same_bits(r.forward_speed, 0.0f));
    EXPECT_TRUE(same_bits(r.lateral_speed, 3.0f));
    EXPECT_TRUE(same_bits(r.yaw_angle, 0.0));
    EXPECT_TRUE(same_bits(r.sideslip, 0.0));
    EXPECT_TRUE(same_bits(r.slip_front, 0.0));
    EXPECT_TRUE(same_bits(r.slip_rear, 0.0));
    // The resistance alone opposes the sideways motion: 30 * 3 + 5 * 9 = 135 N.
    EXPECT_TRUE(same_bits(r.force_y, -135.0f));
}

class SteeringFromRest : public testing::TestWithParam<double> {};

// With no forward speed both angles are 0, so the front slips by -delta: steering a car that
// stands still pushes it sideways and turns it.
TEST_P(SteeringFromRest, PushesTheFrontSideways) {
    const double direction = GetParam();
    auto state = started_state();
    // What one steering key event leaves: pi/32 in double, rounded to single.
    const float delta = static_cast<float>(direction * pi / 32.0);
    state->car.steer_angle = delta;
    step_car(*state, dt);
    const StepReport& r = state->report;

    const float n = static_cast<float>(-5.0 * -double{delta});
    const float lateral_front = static_cast<float>(n * axle_load);
    EXPECT_TRUE(same_bits(r.slip_front, -double{delta}));
    EXPECT_TRUE(same_bits(r.lateral_front, lateral_front));
    EXPECT_LT(std::fabs(r.lateral_front), clamped_force); // 5 pi/32 is below the clamp
    EXPECT_TRUE(same_bits(r.lateral_rear, -0.0f));
    EXPECT_TRUE(
        same_bits(r.force_y, static_cast<float>(cr::cos(double{delta}) * double{lateral_front})));
    EXPECT_TRUE(same_bits(r.torque, double{lateral_front})); // lever b = 1 m
    EXPECT_TRUE(same_bits(r.force_x, 0.0f));

    // Steering right moves the car to its right (+x while heading north) and turns it
    // clockwise; steering left the opposite.
    EXPECT_GT(state->car.velocity.x * direction, 0.0f);
    EXPECT_GT(state->car.angular_velocity * direction, 0.0f);
    EXPECT_GT(state->car.heading * direction, 0.0f);
    EXPECT_TRUE(same_bits(state->car.velocity.y, 0.0f));
    EXPECT_TRUE(same_bits(state->car.steer_angle, delta));
}

INSTANTIATE_TEST_SUITE_P(Physics, SteeringFromRest, testing::Values(1.0, -1.0));

struct ClampCase {
    float steer_angle; // rad, at rest: the front slip angle is its negative
    bool front_slip;
    bool rear_slip;
    float lateral_front;
};

void PrintTo(const ClampCase& c, std::ostream* out) {
    *out << "steer_" << c.steer_angle << (c.front_slip ? "_front_slip" : "")
         << (c.rear_slip ? "_rear_slip" : "");
}

class FrontClamp : public testing::TestWithParam<ClampCase> {};

TEST_P(FrontClamp, LimitsTheNormalisedForceToTwo) {
    const ClampCase c = GetParam();
    auto state = started_state();
    state->car.steer_angle = c.steer_angle;
    state->front_slip = c.front_slip;
    state->rear_slip = c.rear_slip;
    step_car(*state, dt);
    EXPECT_TRUE(same_bits(state->report.slip_front, -double{c.steer_angle}));
    EXPECT_TRUE(same_bits(state->report.lateral_front, c.lateral_front));
    EXPECT_TRUE(same_bits(state->report.torque, double{c.lateral_front}));
}

// A slip of -0.5 rad gives n = 2.5, clamped to 2: 2 * 7350 N, halved while the front slips.
INSTANTIATE_TEST_SUITE_P(Physics, FrontClamp,
                         testing::Values(ClampCase{0.5f, false, false, 14700.0f},
                                         ClampCase{0.5f, true, false, 7350.0f},
                                         ClampCase{0.5f, false, true, 14700.0f},
                                         ClampCase{-0.5f, false, false, -14700.0f},
                                         ClampCase{-0.5f, true, true, -7350.0f}));

TEST(Physics, RearClampIsHalvedWhileTheRearSlips) {
    // Heading north at 45 degrees to the motion: sideslip pi/4, so the rear's n = -5.2 pi/4.
    for (bool rear_slip : {false, true}) {
        auto state = started_state();
        state->car.velocity = Vec2{1.0f, 1.0f};
        state->rear_slip = rear_slip;
        step_car(*state, dt);
        EXPECT_TRUE(same_bits(state->report.sideslip, pi / 4));
        EXPECT_TRUE(
            same_bits(state->report.lateral_rear, rear_slip ? -clamped_force / 2 : -clamped_force));
    }
    // The rear carries what the front does not: 0.6 of the weight for a front share of 0.4.
    auto state = started_state();
    state->car_type.front_load_share = 0.4;
    state->car.velocity = Vec2{1.0f, 1.0f};
    step_car(*state, dt);
    const double rear_load = double{1500.0f} * 9.8 * (1.0 - 0.4);
    EXPECT_TRUE(same_bits(state->report.lateral_rear, static_cast<float>(-2.0f * rear_load)));
}

TEST(Physics, StepReadsButNeverChangesTheControls) {
    auto state = started_state();
    Car& car = state->car;
    car.velocity = Vec2{4.0f, 9.0f};
    car.steer_angle = -0.3f;
    car.throttle = 40.0f;
    car.brake = 100.0f;
    for (int i = 0; i < 50; ++i) {
        step_car(*state, dt);
    }
    EXPECT_EQ(car.steer_angle, -0.3f);
    EXPECT_EQ(car.throttle, 40.0f);
    EXPECT_EQ(car.brake, 100.0f);
}

struct GeneralCase {
    const char* name;
    float heading, vx, vy, angular_velocity, steer_angle, throttle, brake;
    bool front_slip, rear_slip;
};

void PrintTo(const GeneralCase& c, std::ostream* out) {
    *out << c.name;
}

class GeneralStep : public testing::TestWithParam<GeneralCase> {};

// Every tyre and drive constant away from its built-in value, each by a factor that leaves its
// last bits busy, so that a constant used in the wrong operation or precision shows.
void vary_tyres_and_drive(CarType& t) {
    t.front_load_share = 0.57;
    t.cornering_front = 6.3;
    t.cornering_rear = 4.1;
    t.lateral_limit = 1.3f;
    t.traction_per_unit = 137.0f;
    t.rolling_resistance = 21.7;
    t.drag = 3.3;
    t.slipping_grip = 0.3f;
}

// For states that move, turn and steer at once, every field of the car and the report agrees bit
// for bit with the step written out from the precision rules.
TEST_P(GeneralStep, RoundsWhereTheModelRounds) {
    for (bool varied : {false, true}) {
        SCOPED_TRACE(varied ? "varied tyres and drive" : "built-in car");
        const GeneralCase c = GetParam();
        auto state = started_state();
        if (varied) {
            vary_tyres_and_drive(state->car_type);
        }
        Car& car = state->car;
        car.heading = c.heading;
        car.velocity = Vec2{c.vx, c.vy};
        car.angular_velocity = c.angular_velocity;
        car.steer_angle = c.steer_angle;
        car.throttle = c.throttle;
        car.brake = c.brake;
        state->front_slip = c.front_slip;
        state->rear_slip = c.rear_slip;
        for (int i = 0; i < 60; ++i) {
            const ReferenceResult expected = reference_step(*state, dt);
            step_car(*state, dt);
            SCOPED_TRACE(i);
            expect_same_report(state->report, expected.report);
            expect_same_car(car, expected.car);
            if (testing::Test::HasFailure()) {
                return;
            }
        }
        // The angles really are double: a single-precision atan2 would not land on these bits.
        EXPECT_NE(state->report.sideslip, double{static_cast<float>(state->report.sideslip)});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Physics, GeneralStep,
    testing::Values(
        GeneralCase{"Cornering", 0.7f, 12.5f, 8.25f, 0.4f, 0.1f, 60.0f, 0.0f, false, false},
        GeneralCase{"BothSlipping", -1.9f, -6.0f, 14.0f, -1.1f, -0.25f, 100.0f, 0.0f, true, true},
        GeneralCase{"ReversingOnTheBrake", -2.3f, -3.0f, 1.7f, 0.05f, 0.2f, 0.0f, 100.0f, false,
                    true},
        GeneralCase{"Spinning", 12.0f, 20.0f, -20.0f, 3.0f, -0.6f, 100.0f, 0.0f, true, false},
        // Near rest the velocity is small beside dt times the acceleration, so a change in the
        // last bit of the acceleration reaches the velocity instead of being rounded away.
        GeneralCase{"PullingAwaySteered", 0.3f, 0.02f, 0.05f, 0.2f, 0.35f, 100.0f, 0.0f, false,
                    false},
        GeneralCase{"BrakingToAStop", -1.1f, -0.03f, 0.01f, -0.4f, -0.2f, 0.0f, 100.0f, false,
                    true}),
    [](const testing::TestParamInfo<GeneralCase>& info) { return info.param.name; });
