// Tests of the shared records: process-start values, the default car, start-up and reset.
#include "sim/state.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "controls/keys.h"
#include "sim/tick.h"
#include "tests/started_state.h"
#include "tests/state_bytes.h"

using namespace rollvex;

namespace {

// A value-initialised record is what the process starts with.
std::unique_ptr<AppState> process_start_state() {
    return std::make_unique<AppState>();
}

// Sets every report field to a recognisable non-zero value.
void scribble_report(StepReport& r) {
    r.forward_speed = 1.5f;
    r.lateral_speed = -2.5f;
    r.yaw_angle = 0.25;
    r.sideslip = -0.75;
    r.slip_front = 1.125;
    r.slip_rear = -1.375;
    r.lateral_front = 300.0f;
    r.lateral_rear = -400.0f;
    r.force_x = 500.0f;
    r.force_y = -600.0f;
    r.torque = 700.0;
}

void expect_report_scribbled(const StepReport& r) {
    EXPECT_EQ(r.forward_speed, 1.5f);
    EXPECT_EQ(r.lateral_speed, -2.5f);
    EXPECT_EQ(r.yaw_angle, 0.25);
    EXPECT_EQ(r.sideslip, -0.75);
    EXPECT_EQ(r.slip_front, 1.125);
    EXPECT_EQ(r.slip_rear, -1.375);
    EXPECT_EQ(r.lateral_front, 300.0f);
    EXPECT_EQ(r.lateral_rear, -400.0f);
    EXPECT_EQ(r.force_x, 500.0f);
    EXPECT_EQ(r.force_y, -600.0f);
    EXPECT_EQ(r.torque, 700.0);
}

// The car's motion is back to its start: origin, at rest, heading north, straight wheels, no
// throttle. Zeros must be positive ones, or the panel would print "-0.00" for the yaw rate.
void expect_car_at_rest_at_origin(const AppState& state) {
    const Car& car = state.car;
    const float motion[] = {car.position.x, car.position.y,       car.velocity.x,  car.velocity.y,
                            car.heading,    car.angular_velocity, car.steer_angle, car.throttle};
    for (float value : motion) {
        EXPECT_EQ(value, 0.0f);
        EXPECT_FALSE(std::signbit(value));
    }
    EXPECT_EQ(state.trail.count, 0u);
}

} // namespace

TEST(State, ProcessStartIsAllZero) {
    auto state = process_start_state();
    const CarType& t = state->car_type;
    for (float value : {t.wheelbase, t.cg_to_front_axle, t.cg_to_rear_axle, t.mass, t.inertia,
                        t.body_length, t.body_width, t.wheel_length, t.wheel_width}) {
        EXPECT_EQ(value, 0.0f);
    }
    const Car& car = state->car;
    for (float value : {car.position.x, car.position.y, car.velocity.x, car.velocity.y, car.heading,
                        car.angular_velocity, car.steer_angle, car.throttle, car.brake}) {
        EXPECT_EQ(value, 0.0f);
    }
    EXPECT_FALSE(state->front_slip);
    EXPECT_FALSE(state->rear_slip);
    EXPECT_EQ(state->scale, 0.0f);
    EXPECT_FALSE(state->show_axle_lines);
    EXPECT_EQ(state->trail.count, 0u);
    const StepReport& r = state->report;
    for (double value : {double{r.forward_speed}, double{r.lateral_speed}, r.yaw_angle, r.sideslip,
                         r.slip_front, r.slip_rear, double{r.lateral_front}, double{r.lateral_rear},
                         double{r.force_x}, double{r.force_y}, r.torque}) {
        EXPECT_EQ(value, 0.0);
    }
}

TEST(State, DefaultCarTypeHasTheBuiltInValues) {
    CarType t;
    load_default_car_type(t);
    EXPECT_EQ(t.wheelbase, 2.0f);
    EXPECT_EQ(t.cg_to_front_axle, 1.0f);
    EXPECT_EQ(t.cg_to_rear_axle, 1.0f);
    EXPECT_EQ(t.mass, 1500.0f);
    EXPECT_EQ(t.inertia, 1500.0f);
    EXPECT_EQ(t.body_length, 3.0f);
    EXPECT_EQ(t.body_width, 1.5f);
    EXPECT_EQ(t.wheel_length, 0.7f);
    EXPECT_EQ(t.wheel_width, 0.3f);
    EXPECT_EQ(t.front_load_share, 0.5);
    EXPECT_EQ(t.cornering_front, 5.0);
    EXPECT_EQ(t.cornering_rear, 5.2);
    EXPECT_EQ(t.lateral_limit, 2.0f);
    EXPECT_EQ(t.traction_per_unit, 100.0f);
    EXPECT_EQ(t.rolling_resistance, 30.0);
    EXPECT_EQ(t.drag, 5.0);
    EXPECT_EQ(t.slipping_grip, 0.5f);
}

TEST(State, InitStateGivesTheStartValues) {
    auto state = started_state();
    expect_car_at_rest_at_origin(*state);
    EXPECT_EQ(state->car.brake, 0.0f);
    EXPECT_EQ(state->scale, 20.0f);
    EXPECT_EQ(state->car_type.mass, 1500.0f);
    EXPECT_EQ(state->car_type.wheelbase, 2.0f);
    // Nothing that init_state leaves alone has been touched either.
    EXPECT_FALSE(state->front_slip);
    EXPECT_FALSE(state->rear_slip);
    EXPECT_FALSE(state->show_axle_lines);
    EXPECT_EQ(state->report.torque, 0.0);
}

TEST(State, InitStateOverwritesTheCarButNotTheSwitchesOrTheReport) {
    auto state = process_start_state();
    Car& car = state->car;
    car.position = Vec2{3.0f, -4.0f};
    car.velocity = Vec2{-1.0f, 2.0f};
    car.heading = -7.0f;
    car.angular_velocity = -0.5f;
    car.steer_angle = 0.3f;
    car.throttle = 70.0f;
    car.brake = 100.0f;
    state->scale = -3.0f;
    state->trail.count = 42;
    state->front_slip = true;
    state->rear_slip = true;
    state->show_axle_lines = true;
    scribble_report(state->report);

    init_state(*state);

    expect_car_at_rest_at_origin(*state);
    EXPECT_EQ(car.brake, 0.0f);
    EXPECT_EQ(state->scale, 20.0f);
    EXPECT_TRUE(state->front_slip);
    EXPECT_TRUE(state->rear_slip);
    EXPECT_TRUE(state->show_axle_lines);
    expect_report_scribbled(state->report);
}

TEST(State, ResetAfterDrivingStopsTheCarAndKeepsTheUsersSettings) {
    auto state = started_state();
    Car& car = state->car;
    car.throttle = 100.0f;
    car.steer_angle = -0.2f;
    for (int i = 0; i < 150; ++i) {
        tick(*state);
    }
    // The drive has really moved and turned the car (anticlockwise, so the zeros are tested
    // against negative values).
    ASSERT_NE(car.position.x, 0.0f);
    ASSERT_LT(car.heading, 0.0f);
    ASSERT_LT(car.angular_velocity, 0.0f);
    ASSERT_EQ(state->trail.count, 150u);

    car.brake = 100.0f;
    state->front_slip = true;
    state->rear_slip = true;
    state->scale = 37.0f;
    state->show_axle_lines = true;
    scribble_report(state->report);
    state->car_type.mass = 1000.0f; // the reset does not reload the type

    reset_car(*state);

    expect_car_at_rest_at_origin(*state);
    EXPECT_EQ(state->car_type.mass, 1000.0f);
    EXPECT_EQ(car.brake, 100.0f);
    EXPECT_TRUE(state->front_slip);
    EXPECT_TRUE(state->rear_slip);
    EXPECT_EQ(state->scale, 37.0f);
    EXPECT_TRUE(state->show_axle_lines);
    expect_report_scribbled(state->report);
}

// A copy is a snapshot: restored into another state by assignment, the drive goes on exactly
// as the uninterrupted one does, past a full trail and through a reset.
TEST(State, ADriveContinuedFromACopyEqualsTheUninterruptedDrive) {
    CarType light = default_car_type();
    light.mass = 900.0f;
    light.inertia = 1100.5f;
    auto drive = std::make_unique<AppState>(make_started_state(light));
    // The second half of the drive: keys that steer, brake, slip and zoom between the ticks.
    const auto second_half = [](AppState& s) {
        for (int i = 0; i < 300; ++i) {
            handle_key(s, i % 50 == 0 ? key::left : key::up);
            if (i == 120) {
                handle_key(s, key::shift);
                handle_key(s, key::insert);
                handle_key(s, key::page_up);
            }
            if (i == 250) {
                handle_key(s, key::f12);
            }
            tick(s);
        }
    };
    for (std::uint32_t k : {key::up, key::up, key::up, key::right, key::right}) {
        handle_key(*drive, k);
    }
    for (int i = 0; i < 250; ++i) { // past a full trail
        tick(*drive);
    }
    const AppState snapshot = *drive;
    EXPECT_EQ(state_bytes(snapshot), state_bytes(*drive));

    second_half(*drive);
    auto resumed = std::make_unique<AppState>(make_started_state());
    *resumed = snapshot;
    second_half(*resumed);
    ASSERT_NE(state_bytes(*drive), state_bytes(snapshot)); // the drive has moved on
    EXPECT_EQ(state_bytes(*resumed), state_bytes(*drive));
}
