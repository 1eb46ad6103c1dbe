// Tests of the key handler: accelerator, brake, steering and its limit, slip switches, zoom,
// axle lines, reset, quit, and every other key code.
#include "controls/keys.h"

#include "controls/key_names.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/tick.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

constexpr double pi = 3.14159265358979323846;

// `events` key events of one key; a tap (press and release) is two. Returns whether any asked
// to quit.
bool send(AppState& state, std::uint32_t key_code, int events) {
    bool quit = false;
    for (int i = 0; i < events; ++i) {
        quit = handle_key(state, key_code) || quit;
    }
    return quit;
}

std::uint32_t bits_of(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// One steering event as the handler does it: the step in double on the widened stored value,
// rounded back to single.
float steered(float angle, double direction) {
    return static_cast<float>(static_cast<double>(angle) + direction * (pi / 32));
}

} // namespace

struct CountCase {
    std::uint32_t key;
    float start;
    int events;
    float expected;
};

// Readable case names: "up_from_0_events_2".
void PrintTo(const CountCase& c, std::ostream* out) {
    *out << find_key_code(c.key)->name << "_from_" << c.start << "_events_" << c.events;
}

class Throttle : public testing::TestWithParam<CountCase> {};

// Presses and releases both count, so a tap moves the throttle by 20.
TEST_P(Throttle, MovesInStepsOfTenWithinItsRange) {
    const CountCase c = GetParam();
    auto state = started_state();
    state->car.throttle = c.start;
    EXPECT_FALSE(send(*state, c.key, c.events));
    EXPECT_EQ(state->car.throttle, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Throttle,
    testing::Values(CountCase{key::up, 0.0f, 1, 10.0f},
                    CountCase{key::up, 0.0f, 2, 20.0f}, // one tap
                    CountCase{key::up, 0.0f, 10, 100.0f}, CountCase{key::up, 0.0f, 14, 100.0f},
                    CountCase{key::up, 60.0f, 4, 100.0f}, CountCase{key::down, 0.0f, 1, 0.0f},
                    CountCase{key::down, 0.0f, 2, 0.0f}, CountCase{key::down, 20.0f, 1, 10.0f},
                    CountCase{key::down, 100.0f, 4, 60.0f},
                    CountCase{key::down, 100.0f, 25, 0.0f}));

class Scale : public testing::TestWithParam<CountCase> {};

// One pixel per metre per event, with no bounds at either end.
TEST_P(Scale, ChangesByOnePerEventWithoutBounds) {
    const CountCase c = GetParam();
    auto state = started_state();
    ASSERT_EQ(state->scale, 20.0f);
    state->scale = c.start;
    EXPECT_FALSE(send(*state, c.key, c.events));
    EXPECT_EQ(state->scale, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, Scale,
                         testing::Values(CountCase{key::page_up, 20.0f, 2, 18.0f},
                                         CountCase{key::page_up, 20.0f, 20, 0.0f}, // ten taps
                                         CountCase{key::page_up, 20.0f, 27, -7.0f},
                                         CountCase{key::page_down, 20.0f, 2, 22.0f},
                                         CountCase{key::page_down, -3.0f, 3, 0.0f},
                                         CountCase{key::page_down, 20.0f, 100, 120.0f}));

class SteeringLimit : public testing::TestWithParam<double> {};

// The guard compares the widened single value with pi/4 in double; eight steps leave the angle
// just inside it, so a ninth is taken and the steering stops near 9 pi/32, not at pi/4.
TEST_P(SteeringLimit, StopsAfterTheNinthStep) {
    const double direction = GetParam();
    const std::uint32_t k = direction > 0 ? key::right : key::left;
    auto state = started_state();

    float expected = 0.0f;
    for (int i = 1; i <= 9; ++i) {
        if (i == 9) {
            ASSERT_LT(std::fabs(static_cast<double>(expected)), pi / 4) << "eighth step";
        }
        expected = steered(expected, direction);
        send(*state, k, 1);
        ASSERT_EQ(bits_of(state->car.steer_angle), bits_of(expected)) << "step " << i;
    }
    // Nine separately rounded steps end one unit in the last place inside 9 pi/32 in single.
    const float nine_steps = static_cast<float>(direction * 9 * pi / 32);
    EXPECT_EQ(state->car.steer_angle, std::nextafter(nine_steps, 0.0f));

    send(*state, k, 3); // the tenth and later events change nothing
    EXPECT_EQ(bits_of(state->car.steer_angle), bits_of(expected));
}

INSTANTIATE_TEST_SUITE_P(Keys, SteeringLimit, testing::Values(1.0, -1.0));

struct ResidueCase {
    std::uint32_t first;
    std::uint32_t second;
    double direction; // of the first key
};

void PrintTo(const ResidueCase& c, std::ostream* out) {
    *out << find_key_code(c.first)->name << "_then_" << find_key_code(c.second)->name;
}

class SteeringResidue : public testing::TestWithParam<ResidueCase> {};

// The second step is taken in double from the rounded single value of the first, so the wheels
// do not come back to exactly straight: a few billionths of a radian remain on the first side.
TEST_P(SteeringResidue, OppositeStepsLeaveTheRoundingOfTheFirst) {
    const ResidueCase c = GetParam();
    auto state = started_state();
    send(*state, c.first, 1);
    send(*state, c.second, 1);
    const float single_step = static_cast<float>(c.direction * pi / 32);
    const float residue =
        static_cast<float>(static_cast<double>(single_step) - c.direction * pi / 32);
    EXPECT_EQ(bits_of(state->car.steer_angle), bits_of(residue));
    EXPECT_GT(state->car.steer_angle * c.direction, 0.0f);
    EXPECT_LT(std::fabs(state->car.steer_angle), 1e-8f);
}

INSTANTIATE_TEST_SUITE_P(Keys, SteeringResidue,
                         testing::Values(ResidueCase{key::right, key::left, 1.0},
                                         ResidueCase{key::left, key::right, -1.0}));

TEST(Keys, ShiftHoldsTheBrakeUntilAnotherKey) {
    auto state = started_state();
    send(*state, key::up, 5);
    send(*state, key::right, 2);
    send(*state, key::f1, 1);
    send(*state, key::space, 1);
    ASSERT_TRUE(state->front_slip);
    const float steer = state->car.steer_angle;

    // Press and release: the release does not let go of the brake.
    EXPECT_FALSE(send(*state, key::shift, 2));
    EXPECT_EQ(state->car.brake, 100.0f);
    EXPECT_EQ(state->car.throttle, 0.0f);
    EXPECT_FALSE(state->front_slip);
    EXPECT_FALSE(state->rear_slip);
    EXPECT_EQ(state->car.steer_angle, steer);
    EXPECT_EQ(state->scale, 20.0f);
    EXPECT_TRUE(state->show_axle_lines);

    send(*state, key::up, 1);
    EXPECT_EQ(state->car.brake, 0.0f);
    EXPECT_EQ(state->car.throttle, 10.0f);
}

struct SlipCase {
    bool front_before;
    bool rear_before;
    std::uint32_t key;
    bool front_after;
    bool rear_after;
};

// "front_rear_then_space": the switches set before, then the key.
void PrintTo(const SlipCase& c, std::ostream* out) {
    const KeyName* k = find_key_code(c.key);
    *out << (c.front_before ? "front_" : "") << (c.rear_before ? "rear_" : "")
         << (c.front_before || c.rear_before ? "then_" : "none_then_");
    if (k != nullptr) {
        *out << k->name;
    } else {
        *out << "code_" << c.key;
    }
}

class SlipSwitches : public testing::TestWithParam<SlipCase> {};

// Every key but Shift clears both switches first; Insert, Delete and Space then set theirs.
TEST_P(SlipSwitches, FollowTheLastKey) {
    const SlipCase c = GetParam();
    auto state = started_state();
    state->front_slip = c.front_before;
    state->rear_slip = c.rear_before;
    send(*state, c.key, 1);
    EXPECT_EQ(state->front_slip, c.front_after);
    EXPECT_EQ(state->rear_slip, c.rear_after);
}

INSTANTIATE_TEST_SUITE_P(Keys, SlipSwitches,
                         testing::Values(SlipCase{false, false, key::space, true, true},
                                         SlipCase{true, true, key::space, true, true},
                                         SlipCase{false, false, key::insert, true, false},
                                         SlipCase{true, true, key::insert, true, false},
                                         SlipCase{false, false, key::del, false, true},
                                         SlipCase{true, true, key::del, false, true},
                                         SlipCase{true, false, key::del, false, true},
                                         SlipCase{true, true, key::left, false, false},
                                         SlipCase{true, true, key::up, false, false},
                                         SlipCase{true, true, key::f12, false, false},
                                         SlipCase{true, true, key::shift, false, false},
                                         SlipCase{true, true, 0x41, false, false})); // 'A'

TEST(Keys, SpaceThenAnotherKeyClearsBothSwitches) {
    auto state = started_state();
    send(*state, key::space, 2); // a tap: both events set them
    EXPECT_TRUE(state->front_slip);
    EXPECT_TRUE(state->rear_slip);
    send(*state, key::left, 1);
    EXPECT_FALSE(state->front_slip);
    EXPECT_FALSE(state->rear_slip);
}

TEST(Keys, F1ShowsAndF2HidesTheAxleLines) {
    auto state = started_state();
    send(*state, key::f1, 2);
    EXPECT_TRUE(state->show_axle_lines);
    send(*state, key::up, 1);
    EXPECT_TRUE(state->show_axle_lines);
    send(*state, key::f2, 1);
    EXPECT_FALSE(state->show_axle_lines);
    send(*state, key::f2, 1);
    EXPECT_FALSE(state->show_axle_lines);
}

TEST(Keys, F12AfterDrivingResetsTheCarAndKeepsTheView) {
    auto state = started_state();
    send(*state, key::up, 10);
    send(*state, key::right, 2);
    for (int i = 0; i < 100; ++i) {
        tick(*state);
    }
    send(*state, key::page_down, 3);
    send(*state, key::f1, 1);
    send(*state, key::shift, 1);
    state->front_slip = true; // no key leaves the brake and a slip switch on together
    state->rear_slip = true;
    ASSERT_GT(state->car.position.y, 1.0f);
    ASSERT_NE(state->car.heading, 0.0f);

    EXPECT_FALSE(send(*state, key::f12, 1));
    const Car& car = state->car;
    for (float value : {car.position.x, car.position.y, car.velocity.x, car.velocity.y, car.heading,
                        car.angular_velocity, car.steer_angle, car.throttle, car.brake}) {
        EXPECT_EQ(bits_of(value), bits_of(0.0f));
    }
    const CarType builtin = default_car_type();
    EXPECT_EQ(std::memcmp(&state->car_type, &builtin, sizeof builtin), 0);
    EXPECT_EQ(state->trail.count, 0u);
    EXPECT_FALSE(state->front_slip);
    EXPECT_FALSE(state->rear_slip);
    EXPECT_EQ(state->scale, 23.0f);
    EXPECT_TRUE(state->show_axle_lines);
}

TEST(Keys, EscAsksToQuitAndStillReleasesTheBrake) {
    auto state = started_state();
    send(*state, key::up, 4);
    send(*state, key::shift, 1);
    state->rear_slip = true;
    EXPECT_TRUE(handle_key(*state, key::escape));
    EXPECT_EQ(state->car.brake, 0.0f);
    EXPECT_FALSE(state->rear_slip);
    EXPECT_EQ(state->car.throttle, 0.0f);
    EXPECT_TRUE(handle_key(*state, key::escape)); // the release asks again
}

namespace {

// The codes the handler acts on (the named keys); every other 32-bit value is just "some key".
bool is_known(std::uint32_t code) {
    return find_key_code(code) != nullptr;
}

// A state with something in every field an unknown key could disturb: a car in motion, the
// brake and both slip switches on, throttle, steering, zoom, axle lines, a trail and a report.
std::unique_ptr<AppState> busy_state() {
    auto state = started_state();
    send(*state, key::up, 6);
    send(*state, key::left, 3);
    send(*state, key::page_down, 5);
    send(*state, key::f1, 1);
    for (int i = 0; i < 40; ++i) {
        tick(*state);
    }
    return state;
}

void arm(AppState& state) {
    state.car.brake = 100.0f;
    state.front_slip = true;
    state.rear_slip = true;
}

// Checks that one event of an unknown code released the brake, cleared both switches and
// changed nothing else; the state is re-armed afterwards for the next code.
testing::AssertionResult only_released(AppState& state, std::uint32_t code) {
    const Car before = state.car;
    const float scale = state.scale;
    const std::size_t trail_count = state.trail.count;
    StepReport report;
    std::memcpy(&report, &state.report, sizeof report);

    const bool quit = handle_key(state, code);
    const Car& car = state.car;
    std::string wrong;
    if (quit) {
        wrong += " asked to quit;";
    }
    if (car.brake != 0.0f || state.front_slip || state.rear_slip) {
        wrong += " brake or slip switches left on;";
    }
    const float was[] = {before.position.x,  before.position.y, before.velocity.x,
                         before.velocity.y,  before.heading,    before.angular_velocity,
                         before.steer_angle, before.throttle,   scale};
    const float now[] = {car.position.x,  car.position.y, car.velocity.x,
                         car.velocity.y,  car.heading,    car.angular_velocity,
                         car.steer_angle, car.throttle,   state.scale};
    if (std::memcmp(was, now, sizeof was) != 0 || !state.show_axle_lines ||
        state.trail.count != trail_count ||
        std::memcmp(&report, &state.report, sizeof report) != 0) {
        wrong += " other state changed;";
    }
    arm(state);
    if (wrong.empty()) {
        return testing::AssertionSuccess();
    }
    char code_text[32];
    std::snprintf(code_text, sizeof code_text, "code 0x%08X:", static_cast<unsigned>(code));
    return testing::AssertionFailure() << code_text << wrong;
}

} // namespace

TEST(Keys, AnyOtherCodeOnlyReleasesTheBrakeAndTheSlipSwitches) {
    auto state = busy_state();
    arm(*state);

    std::vector<std::uint32_t> codes = {0x00000000u, 0x00000001u, 0x00000041u, 0x0000007Au,
                                        0x0000007Cu, 0x000000FFu, 0x00000100u, 0x7FFFFFFFu,
                                        0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    // A known key in the low byte or word, with higher bits set, is a different key.
    for (std::size_t i = 0; i < key_name_count; ++i) {
        const std::uint32_t k = key_names[i].code;
        for (std::uint32_t high : {0x100u, 0x200u, 0x1000u, 0x10000u, 0x1000000u, 0x80000000u,
                                   0xFFFFFF00u, 0xFFFF0000u}) {
            codes.push_back(k | high);
        }
    }
    // Every code up to 0x3FFFF, and a spread over the whole 32-bit range.
    for (std::uint32_t code = 0; code < 0x40000u; ++code) {
        codes.push_back(code);
    }
    for (std::uint32_t i = 0; i < 0x40000u; ++i) {
        codes.push_back(i * 0x9E3779B1u + 0x7F4A7C15u);
    }

    std::size_t checked = 0;
    for (std::uint32_t code : codes) {
        if (is_known(code)) {
            continue;
        }
        ASSERT_TRUE(only_released(*state, code));
        ++checked;
    }
    EXPECT_GT(checked, 0x7F000u);
}

TEST(Keys, OnlyEscAsksToQuit) {
    for (std::size_t i = 0; i < key_name_count; ++i) {
        const std::uint32_t k = key_names[i].code;
        auto state = started_state();
        EXPECT_EQ(handle_key(*state, k), k == key::escape) << k;
    }
}
