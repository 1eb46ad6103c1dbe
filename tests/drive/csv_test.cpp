// Numbers as text that reads back exactly, and the CSV header and rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "drive/csv.h"
#include "drive/number_format.h"
#include "drive/run.h"
#include "sim/state_fields.h"
#include "tests/split_text.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

std::string single_text(float v) {
    char buf[number_max];
    return std::string(buf, format_single(buf, v));
}

std::string double_text(double v) {
    char buf[number_max];
    return std::string(buf, format_double(buf, v));
}

std::string printf_text(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

} // namespace

TEST(TraceNumbers, SignedZerosNanAndInfinity) {
    EXPECT_EQ(single_text(0.0f), "0");
    EXPECT_EQ(single_text(-0.0f), "-0");
    EXPECT_EQ(double_text(0.0), "0");
    EXPECT_EQ(double_text(-0.0), "-0");
    EXPECT_EQ(single_text(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(single_text(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(double_text(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(single_text(std::numeric_limits<float>::quiet_NaN()), "nan");
    EXPECT_EQ(single_text(-std::numeric_limits<float>::quiet_NaN()), "-nan");
    EXPECT_EQ(double_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(TraceNumbers, KnownTexts) {
    // Nine significant digits of the exact binary values, worked out by hand.
    EXPECT_EQ(single_text(0.1f), "0.100000001"); // 0.100000001490116...
    EXPECT_EQ(single_text(20.0f), "20");
    EXPECT_EQ(single_text(-1.5f), "-1.5");
    EXPECT_EQ(single_text(100000000.0f), "100000000");
    EXPECT_EQ(single_text(1e9f), "1e+09");                   // exponent 9: %g switches to e style
    EXPECT_EQ(single_text(0.0001f), "9.99999975e-05");       // 0.0000999999974737...
    EXPECT_EQ(single_text(0.00048828125f), "0.00048828125"); // 2^-11, exponent -4: fixed style
    EXPECT_EQ(single_text(16777216.0f), "16777216");
    EXPECT_EQ(single_text(3.40282347e38f), "3.40282347e+38");
    EXPECT_EQ(single_text(1.17549435e-38f), "1.17549435e-38");
    EXPECT_EQ(single_text(1.40129846e-45f), "1.40129846e-45"); // the least subnormal
    EXPECT_EQ(double_text(0.1), "0.10000000000000001");
    EXPECT_EQ(double_text(2.2250738585072014e-308), "2.2250738585072014e-308");
}

TEST(TraceNumbers, SameTextAsPrintf) {
    std::mt19937 random(42);
    auto check_single = [](float v) {
        ASSERT_EQ(single_text(v), printf_text("%.9g", v)) << std::hexfloat << v;
    };
    // Random bit patterns cover every magnitude; the decimal grid covers round numbers and
    // values whose ninth digit is followed by a five, where the rounding is decided.
    for (int i = 0; i < 300000; ++i) {
        std::uint32_t bits = static_cast<std::uint32_t>(random());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) {
            continue; // the sign printf shows for a NaN differs between C libraries
        }
        check_single(v);
    }
    for (int i = -20000; i <= 20000; ++i) {
        check_single(static_cast<float>(i));
        check_single(static_cast<float>(i) * 0.001f);
        check_single(static_cast<float>(i) / 1024.0f);
        check_single(static_cast<float>(i) * 65536.0f);
    }
    for (float p = 1e-30f; p < 1e30f; p *= 10.0f) {
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e31f)}) {
            check_single(v);
            check_single(-v);
        }
    }
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) | random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) {
            continue; // the sign printf shows for a NaN differs between C libraries
        }
        ASSERT_EQ(double_text(v), printf_text("%.17g", v)) << std::hexfloat << v;
    }
}

TEST(TraceCsv, HeaderHasTheColumnsInOrder) {
    EXPECT_EQ(csv_header(),
              "tick,time,x,y,vx,vy,heading,angular_velocity,steer_angle,throttle,brake,front_slip,"
              "rear_slip,scale,forward_speed,lateral_speed,yaw_angle,sideslip,slip_front,"
              "slip_rear,lateral_front,lateral_rear,force_x,force_y,torque,trail_count\n");
}

TEST(TraceCsv, TimeIsTheExactDecimalOfHundredths) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.00"},
        {1, "0.01"},
        {2, "0.02"},
        {3, "0.03"},
        {10, "0.10"},
        {99, "0.99"},
        {100, "1.00"},
        {101, "1.01"},
        {6000, "60.00"},
        {12345, "123.45"},
        {10000000000, "100000000.00"}, // the largest script's last tick
        {18446744073709551615u, "184467440737095516.15"},
    };
    for (const auto& c : cases) {
        char text[32];
        char* end = format_tick_time(text, c.first);
        EXPECT_EQ(std::string(text, end), c.second) << c.first;
    }
    // Against tick * 0.01 in double precision, which is what the column stands for: the
    // decimal reads back to the nearest double of tick / 100 for every tick of a long run.
    for (std::uint64_t tick = 0; tick < 2000000; tick += 7) {
        char text[32];
        *format_tick_time(text, tick) = '\0';
        ASSERT_EQ(std::strtod(text, nullptr), static_cast<double>(tick) / 100.0) << tick;
    }
}

TEST(TraceCsv, FirstRowAtRest) {
    // One tick at rest: nothing moves, every force is zero, the two lateral forces are negative
    // zeros (zero slip angles times -5), force_x a positive one, and the trail holds one point.
    auto state = started_state();
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tick", commands, error));
    run_commands(*state, commands, nullptr);
    char row[csv_row_max];
    std::size_t n = format_csv_row(row, 1, *state);
    EXPECT_EQ(std::string(row, n), "1,0.01,0,0,0,0,0,0,0,0,0,0,0,20,0,0,0,0,0,0,-0,-0,0,0,0,1\n");
}

TEST(TraceCsv, EveryFieldInItsColumnAndReadBackExactly) {
    auto state = started_state();
    // A distinct value in every field, with the awkward ones where the width is largest.
    state->car.position = {-1.17549435e-38f, 1.0f / 3.0f};
    state->car.velocity = {-3.40282347e38f, 2.5f};
    state->car.heading = -123456.789f;
    state->car.angular_velocity = 0.1f;
    state->car.steer_angle = -0.0f;
    state->car.throttle = 70.0f;
    state->car.brake = 100.0f;
    state->front_slip = true;
    state->rear_slip = false;
    state->scale = -3.0f;
    StepReport& r = state->report;
    r.forward_speed = 7.25f;
    r.lateral_speed = -1e-7f;
    r.yaw_angle = -2.2250738585072014e-308;
    r.sideslip = 1.0 / 3.0;
    r.slip_front = 6.283185307179586;
    r.slip_rear = -1e300;
    r.lateral_front = -14700.0f;
    r.lateral_rear = -0.0f;
    r.force_x = 9997.97754f;
    r.force_y = 1.5e-45f;
    r.torque = -29400.000000000004;
    state->trail.count = 199;
    char row[csv_row_max];
    std::size_t n = format_csv_row(row, 18446744073709551615u, *state);
    ASSERT_LE(n, csv_row_max);
    std::string text(row, n);
    ASSERT_EQ(text.back(), '\n');
    text.pop_back();
    std::vector<std::string> f = split(text, ',');
    ASSERT_EQ(f.size(), 26u) << text;
    EXPECT_EQ(f[1], "184467440737095516.15");
    f.erase(f.begin() + 1); // the fields below are numbered as before the time column
    auto single = [](const std::string& s) { return std::strtof(s.c_str(), nullptr); };
    auto same_single = [&](const std::string& s, float v) {
        float back = single(s);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
    };
    auto same_double = [&](const std::string& s, double v) {
        double back = std::strtod(s.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
    };
    EXPECT_EQ(f[0], "18446744073709551615");
    same_single(f[1], state->car.position.x);
    same_single(f[2], state->car.position.y);
    same_single(f[3], state->car.velocity.x);
    same_single(f[4], state->car.velocity.y);
    same_single(f[5], state->car.heading);
    same_single(f[6], state->car.angular_velocity);
    EXPECT_EQ(f[7], "-0");
    EXPECT_EQ(f[8], "70");
    EXPECT_EQ(f[9], "100");
    EXPECT_EQ(f[10], "1");
    EXPECT_EQ(f[11], "0");
    EXPECT_EQ(f[12], "-3");
    same_single(f[13], r.forward_speed);
    same_single(f[14], r.lateral_speed);
    same_double(f[15], r.yaw_angle);
    same_double(f[16], r.sideslip);
    same_double(f[17], r.slip_front);
    same_double(f[18], r.slip_rear);
    same_single(f[19], r.lateral_front);
    EXPECT_EQ(f[20], "-0");
    same_single(f[21], r.force_x);
    same_single(f[22], r.force_y);
    same_double(f[23], r.torque);
    EXPECT_EQ(f[24], "199");
}

TEST(TraceCsv, LongestRowFitsTheRoom) {
    // Every value at its widest: negative normal minima (15 and 24 characters) and a 20-digit
    // tick; the count stays within a 20-digit field too.
    auto state = started_state();
    const float fw = -1.17549435e-38f;
    const double dw = -2.2250738585072014e-308;
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        if (f.kind == FieldKind::single) {
            *f.single(*state) = fw;
        } else if (f.kind == FieldKind::double_precision) {
            *f.double_precision(*state) = dw;
        }
    }
    state->trail.count = trail_capacity;
    char row[csv_row_max];
    std::size_t n = format_csv_row(row, std::numeric_limits<std::uint64_t>::max(), *state);
    EXPECT_EQ(n, 20 + 1 + 22 + 16 * 16 + 5 * 25 + 2 * 2 + 3 + 1u); // the time: 21 and a comma
    EXPECT_LE(n, csv_row_max);
}
