// The records shared by the simulation, the key handler and the drawing code, and the two ways
// the state is (re)initialised: at start-up and on the reset key.
#pragma once

#include <cstddef>

namespace rollvex {

// A point or vector in the world plane: x to the east, y to the north, in metres (or m/s).
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// The constant description of the car model. Lengths in metres, mass in kg, inertia in kg*m^2.
// The tyre and drive constants keep the precision their operation in the step has: the double
// ones enter double arithmetic, the float ones float arithmetic.
struct CarType {
    float wheelbase = 0.0f;        // only half of it is used, as the lever of the yaw speed
    float cg_to_front_axle = 0.0f; // reference point to front axle: lever of the front force
    float cg_to_rear_axle = 0.0f;  // reference point to rear axle: lever of the rear force
    float mass = 0.0f;
    float inertia = 0.0f;      // about the vertical axis
    float body_length = 0.0f;  // outline along the forward axis (drawing only)
    float body_width = 0.0f;   // outline across the car; the wheels sit on its sides
    float wheel_length = 0.0f; // wheel outline along its rolling direction (drawing only)
    float wheel_width = 0.0f;

    // The tyres and the drive.
    float lateral_limit = 0.0f;      // |lateral force| at most, in axle loads
    float traction_per_unit = 0.0f;  // N per unit of throttle or brake
    float slipping_grip = 0.0f;      // factor on an axle's forces while its slip switch is set
    double front_load_share = 0.0;   // share of the weight on the front axle; the rear has the rest
    double cornering_front = 0.0;    // lateral force per radian of slip, in front axle loads
    double cornering_rear = 0.0;     // the same for the rear axle; the force opposes the slip
    double rolling_resistance = 0.0; // N per m/s, along either body axis
    double drag = 0.0;               // N per (m/s)^2, along either body axis
};

// The car's dynamic state. The heading is measured from world +y towards +x (clockwise on
// screen) and is never wrapped; a positive steer angle turns the front wheels to the right.
// The car's type is its AppState's car_type.
struct Car {
    Vec2 position;                 // m
    Vec2 velocity;                 // m/s, world frame
    float heading = 0.0f;          // rad
    float angular_velocity = 0.0f; // rad/s, positive = clockwise on screen
    float steer_angle = 0.0f;      // rad
    float throttle = 0.0f;         // 0 ... 100, in steps of 10
    float brake = 0.0f;            // 0 or 100
};

// What the last physics step computed; rewritten completely by every step. The mixed
// precision is deliberate: the panel prints these values, signs of zeros included.
struct StepReport {
    float forward_speed = 0.0f; // m/s along the forward axis
    float lateral_speed = 0.0f; // m/s along the right axis
    double yaw_angle = 0.0;     // rad, atan2(yaw speed, forward speed)
    double sideslip = 0.0;      // rad, atan2(lateral speed, forward speed)
    double slip_front = 0.0;    // rad
    double slip_rear = 0.0;     // rad
    float lateral_front = 0.0f; // N
    float lateral_rear = 0.0f;  // N
    float force_x = 0.0f;       // N, total along the forward axis
    float force_y = 0.0f;       // N, total along the right axis
    double torque = 0.0;        // N*m
};
// Eight slots of eight bytes, two pairs of floats among them: the lane step and the batch's
// observation rows move the report in blocks of this layout.
static_assert(offsetof(StepReport, forward_speed) == 0 &&
                  offsetof(StepReport, lateral_speed) == 4 &&
                  offsetof(StepReport, yaw_angle) == 8 && offsetof(StepReport, sideslip) == 16 &&
                  offsetof(StepReport, slip_front) == 24 && offsetof(StepReport, slip_rear) == 32 &&
                  offsetof(StepReport, lateral_front) == 40 &&
                  offsetof(StepReport, lateral_rear) == 44 && offsetof(StepReport, force_x) == 48 &&
                  offsetof(StepReport, force_y) == 52 && offsetof(StepReport, torque) == 56 &&
                  sizeof(StepReport) == 64,
              "the report: two floats, four doubles, four floats, a double");

struct TrailPoint {
    float x = 0.0f; // m
    float y = 0.0f; // m
};

// The last positions of the car, oldest first, in a fixed array: nothing is allocated per tick.
constexpr std::size_t trail_capacity = 199;

struct Trail {
    TrailPoint points[trail_capacity];
    std::size_t count = 0;
};

// Everything shared between the simulation, the key handler and the drawing code: a plain
// value, so a copy is a snapshot of the whole drive that can be restored by assignment. Process
// start leaves every field zero or false; init_state then gives the start values.
struct AppState {
    CarType car_type;
    Car car;
    bool front_slip = false; // while set, the front axle's grip is halved
    bool rear_slip = false;  // while set, the rear axle's grip and the traction are halved
    float scale = 0.0f;      // pixels per metre; no bounds, zero and negative are accepted
    bool show_axle_lines = false;
    Trail trail;
    StepReport report;
};

// The built-in car.
void load_default_car_type(CarType& type);
CarType default_car_type();

// Start-up, at window creation: the built-in car at rest at the origin. The slip switches, the
// axle-line switch and the report keep their process-start values.
void init_state(AppState& state);

// A state as at process start, then at window creation, with the car type given: how every
// program and run begins.
AppState make_started_state(const CarType& car_type = default_car_type());

// The reset key. The brake and the switches are left to the key handler, which releases and
// clears them right after; the scale, the axle lines and the car type stay as they are.
void reset_car(AppState& state);

} // namespace rollvex
