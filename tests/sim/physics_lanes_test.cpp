// The lane step against step_car, byte for byte, on groups of cars from real drives, at every
// reachable steering angle, in random states (rest, signed zeros, headings for the long
// reduction, slip switches, varied types) and at arguments the trigonometry's first stage
// cannot decide, each group stepped on for a while so that its lanes part ways.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/drives.h"
#include "numerics/paths.h"
#include "sim/physics.h"
#include "sim/physics_lanes.h"
#include "tests/numerics/steering_angles.h"
#include "tests/state_bytes.h"

namespace {

using States = std::vector<AppState>; // a multiple of lanes::width cars, group after group

// Every constant the step reads, each by a factor of its own, so that a lane given another
// car's value or another field's (the built-in car has equal levers, and mass equal to inertia)
// shows in its results.
void vary_type(CarType& t, std::mt19937& gen) {
    std::uniform_real_distribution<float> factor(0.5f, 1.7f);
    for (float* v : {&t.wheelbase, &t.cg_to_front_axle, &t.cg_to_rear_axle, &t.mass, &t.inertia,
                     &t.lateral_limit, &t.traction_per_unit, &t.slipping_grip}) {
        *v *= factor(gen);
    }
    for (double* v : {&t.cornering_front, &t.cornering_rear, &t.rolling_resistance, &t.drag}) {
        *v *= factor(gen);
    }
    t.front_load_share = std::uniform_real_distribution<double>(0.35, 0.65)(gen);
}

States real_drives() {
    States out;
    for (const Drive d : {Drive::straight, Drive::steered, Drive::full_lock, Drive::drift}) {
        for (const int ticks : {3000, 40}) {
            out.push_back(*driven_state(d, ticks));
        }
    }
    return out;
}

States reachable_steering() {
    States out;
    const std::vector<double> angles = reachable_steering_angles();
    for (std::size_t i = 0; i < angles.size() || out.size() % lanes::width != 0; ++i) {
        AppState s = make_started_state();
        s.car.steer_angle = static_cast<float>(angles[i % angles.size()]);
        s.car.velocity = {0.5f, 14.0f};
        s.car.throttle = 50;
        s.car.heading = static_cast<float>(i) * 0.37f;
        out.push_back(s);
    }
    return out;
}

States random_states() {
    std::mt19937 gen(18);
    std::uniform_real_distribution<float> speed(-30.0f, 30.0f);
    std::uniform_real_distribution<float> turn(-3.0f, 3.0f);
    std::uniform_real_distribution<float> steer(-0.9f, 0.9f);
    std::uniform_real_distribution<float> far(24576.0f, 4.0e6f);
    States out;
    for (int i = 0; i < 8 * lanes::width; ++i) {
        AppState s = make_started_state();
        Car& c = s.car;
        const auto pick = [&](float v) { // zeros of either sign now and then
            const unsigned r = gen() % 8;
            return r == 0 ? 0.0f : r == 1 ? -0.0f : v;
        };
        c.velocity = {pick(speed(gen)), pick(speed(gen))};
        c.angular_velocity = pick(turn(gen));
        c.steer_angle = pick(steer(gen));
        c.heading = gen() % 4 == 0 ? (gen() % 2 ? far(gen) : -far(gen)) : pick(turn(gen) * 9.0f);
        c.throttle = pick(static_cast<float>(gen() % 11) * 10.0f);
        c.brake = gen() % 3 == 0 ? 100.0f : pick(0.0f);
        s.front_slip = gen() % 3 == 0;
        s.rear_slip = gen() % 3 == 0;
        if (gen() % 2 == 0) {
            vary_type(s.car_type, gen);
        }
        out.push_back(s);
    }
    return out;
}

// Cars at rest with every sign of zero in the controls, the velocity and the heading: the zero
// terms of the force sums decide the signs of the results here.
States signed_zeros_at_rest() {
    States out;
    for (int i = 0; i < 64; ++i) {
        AppState s = make_started_state();
        const auto zero = [&](int bit) { return (i >> bit & 1) != 0 ? -0.0f : 0.0f; };
        s.car.throttle = zero(0);
        s.car.brake = zero(1);
        s.car.velocity = {zero(2), zero(2)};
        s.car.heading = zero(3);
        s.car.angular_velocity = zero(3);
        s.car.steer_angle = (i >> 4) == 0   ? zero(4)
                            : (i >> 4) == 1 ? -0.3f
                            : (i >> 4) == 2 ? 0.3f
                                            : -0.0f;
        s.rear_slip = (i & 5) == 5;
        out.push_back(s);
    }
    return out;
}

// Headings whose sincos, and body speeds whose atan2, need the second stage, each lane beside
// cars the first stage decides. At heading 0 the body speeds are the velocity's components.
States second_stage() {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> angle(-40.0f, 40.0f);
    std::uniform_real_distribution<float> speed(-30.0f, 30.0f);
    States out;
    while (out.size() < 4 * lanes::width) {
        AppState s = make_started_state();
        s.car.throttle = 40;
        if (out.size() % 2 == 1) {
            s.car.heading = angle(gen);
            s.car.velocity = {speed(gen), speed(gen)};
        } else if (out.size() % 4 == 0) {
            do {
                s.car.heading = angle(gen);
            } while (cr::detail::sincos_path(s.car.heading) == cr::detail::Path::fast);
            s.car.velocity = {speed(gen), speed(gen)};
        } else {
            float u = 0, w = 0;
            do {
                u = speed(gen);
                w = speed(gen);
            } while (u == 0 || cr::detail::atan2_path(w, u) == cr::detail::Path::fast);
            s.car.velocity = {w, u};
        }
        out.push_back(s);
    }
    return out;
}

struct GroupCase {
    const char* name;
    std::function<States()> make;
    int ticks;
};

void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << c.name;
}

// Sets the padding bytes between the slip switches and the scale, which hold whatever the
// state's history left there: the step reads the switches among them and must ignore them.
void fill_padding_after_switches(AppState& s, unsigned char value) {
    const std::size_t first = offsetof(AppState, rear_slip) + sizeof s.rear_slip;
    std::memset(reinterpret_cast<unsigned char*>(&s) + first, value,
                offsetof(AppState, scale) - first);
}

class LaneStep : public testing::TestWithParam<GroupCase> {};

TEST_P(LaneStep, EveryLaneIsTheScalarStepByteForByte) {
    const GroupCase& c = GetParam();
    const States start = c.make();
    ASSERT_EQ(start.size() % lanes::width, 0u);
    for (const lanes::Isa isa : lanes::every_isa) {
        if (!lanes::isa_available(isa)) {
            continue;
        }
        SCOPED_TRACE(std::string(lanes::isa_name(isa)) + " build");
        States scalar = start;
        States in_lanes = start;
        for (std::size_t g = 0; g < scalar.size(); g += lanes::width) {
            AppState* group[lanes::width];
            for (int j = 0; j < lanes::width; ++j) {
                group[j] = &in_lanes[g + j];
                fill_padding_after_switches(in_lanes[g + j], static_cast<unsigned char>(0x5a + j));
            }
            for (int t = 0; t < c.ticks; ++t) {
                step_cars_in_lanes(group, 0.01f, isa);
                for (int j = 0; j < lanes::width; ++j) {
                    step_car(scalar[g + j], 0.01f);
                    ASSERT_EQ(state_bytes(*group[j]), state_bytes(scalar[g + j]))
                        << "car " << g + j << " after " << t + 1 << " steps";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneStep,
                         testing::Values(GroupCase{"RealDrives", real_drives, 2000},
                                         GroupCase{"ReachableSteering", reachable_steering, 300},
                                         GroupCase{"RandomStates", random_states, 200},
                                         GroupCase{"SignedZerosAtRest", signed_zeros_at_rest, 20},
                                         GroupCase{"SecondStage", second_stage, 3}),
                         [](const testing::TestParamInfo<GroupCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
