// The lane step's loads and stores, in an unnamed namespace for each build of the step: blocks
// of a state's fields read from the eight cars and turned into one column of lanes a field, and
// the report's columns turned back into each car's report and written whole. Shuffles on four
// lanes (one AVX register of doubles, one SSE register of floats) or on two such pieces side by
// side, in place of a lane inserted or extracted at a time.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "numerics/lanes.h"
#include "sim/state.h"

namespace rollvex {

namespace {

using lanes::Doubles;
using lanes::Floats;
using lanes::VectorOf;
using lanes::width;

static_assert(width == 8, "the blocks are written for eight cars, two pieces of four");

using Floats4 = VectorOf<float, 4>;
using Doubles4 = VectorOf<double, 4>;

// Where the blocks lie in a state: the type's floats and doubles, the car, the brake beside the
// slip switches, the report.
static_assert(std::is_trivially_copyable_v<AppState> && std::is_standard_layout_v<AppState>,
              "a state is read and written as bytes");
static_assert(offsetof(AppState, car_type) == 0 && offsetof(CarType, wheelbase) == 0 &&
                  offsetof(CarType, cg_to_front_axle) == 4 &&
                  offsetof(CarType, cg_to_rear_axle) == 8 && offsetof(CarType, mass) == 12 &&
                  offsetof(CarType, inertia) == 16 && offsetof(CarType, wheel_width) == 32 &&
                  offsetof(CarType, lateral_limit) == 36 &&
                  offsetof(CarType, traction_per_unit) == 40 &&
                  offsetof(CarType, slipping_grip) == 44,
              "the type's floats: four at 0, inertia at 16, four at 32");
static_assert(offsetof(CarType, front_load_share) == 48 &&
                  offsetof(CarType, cornering_front) == 56 &&
                  offsetof(CarType, cornering_rear) == 64 &&
                  offsetof(CarType, rolling_resistance) == 72 && offsetof(CarType, drag) == 80,
              "the type's doubles: four at 48, drag at 80");
static_assert(offsetof(Car, position) == 0 && offsetof(Car, velocity) == 8 &&
                  offsetof(Car, heading) == 16 && offsetof(Car, angular_velocity) == 20 &&
                  offsetof(Car, steer_angle) == 24 && offsetof(Car, throttle) == 28 &&
                  offsetof(Car, brake) == 32,
              "the car's first eight floats, then the brake");
constexpr std::size_t brake_offset = offsetof(AppState, car) + offsetof(Car, brake);
static_assert(offsetof(AppState, front_slip) == brake_offset + 4 &&
                  offsetof(AppState, rear_slip) == brake_offset + 5 &&
                  brake_offset + sizeof(Floats4) <= sizeof(AppState),
              "the slip switches are the two low bytes of the float after the brake");
// The report's layout, written below as two halves of four slots, is checked beside the report
// (sim/state.h).

template <typename V> ROLLVEX_LANE_INLINE V loaded(const void* from) {
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

ROLLVEX_LANE_INLINE const unsigned char* bytes_of(const AppState* s, std::size_t offset) {
    return reinterpret_cast<const unsigned char*>(s) + offset;
}

// The four floats at `offset` of each car as four columns: car j's and car j + 4's rows side by
// side, the halves turned over as 4 x 4 blocks (pairs interleaved, then pairs of pairs).
struct FloatColumns {
    Floats c[4];
};
ROLLVEX_LANE_INLINE FloatColumns float_columns(AppState* const* cars, std::size_t offset) {
    Floats r[4];
    for (int j = 0; j < 4; ++j) {
        const Floats4 low = loaded<Floats4>(bytes_of(cars[j], offset));
        const Floats4 high = loaded<Floats4>(bytes_of(cars[j + 4], offset));
        r[j] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    const Floats t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const Floats t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const Floats t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
    return {{__builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13),
             __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15),
             __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13),
             __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15)}};
}

// Four rows of four doubles turned over: row i's element k becomes column k's element i.
ROLLVEX_LANE_INLINE void transpose4(Doubles4 (&m)[4]) {
    const Doubles4 t0 = __builtin_shufflevector(m[0], m[1], 0, 4, 2, 6);
    const Doubles4 t1 = __builtin_shufflevector(m[0], m[1], 1, 5, 3, 7);
    const Doubles4 t2 = __builtin_shufflevector(m[2], m[3], 0, 4, 2, 6);
    const Doubles4 t3 = __builtin_shufflevector(m[2], m[3], 1, 5, 3, 7);
    m[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    m[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    m[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    m[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The group from its halves and back. The join is a copy, not a shuffle: GCC merges a shuffle
// of eight lanes with the shuffles of four that feed it into one it cannot do in AVX2 registers,
// and then moves each lane through memory. The halves are shuffles: a copy out of a group in
// registers goes through memory or the integer registers.
ROLLVEX_LANE_INLINE Doubles joined(Doubles4 low, Doubles4 high) {
    Doubles v;
    std::memcpy(&v, &low, sizeof low);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + sizeof low, &high, sizeof high);
    return v;
}
ROLLVEX_LANE_INLINE Doubles4 low_of(Doubles v) {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}
ROLLVEX_LANE_INLINE Doubles4 high_of(Doubles v) {
    return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}

// The four doubles at `offset` of each car as four columns.
struct DoubleColumns {
    Doubles c[4];
};
ROLLVEX_LANE_INLINE DoubleColumns double_columns(AppState* const* cars, std::size_t offset) {
    Doubles4 low[4];
    Doubles4 high[4];
    for (int j = 0; j < 4; ++j) {
        low[j] = loaded<Doubles4>(bytes_of(cars[j], offset));
        high[j] = loaded<Doubles4>(bytes_of(cars[j + 4], offset));
    }
    transpose4(low);
    transpose4(high);
    return {{joined(low[0], high[0]), joined(low[1], high[1]), joined(low[2], high[2]),
             joined(low[3], high[3])}};
}

// Each car's type, as lanes.
struct TypeLanes {
    Floats wheelbase, cg_to_front_axle, cg_to_rear_axle, mass, inertia, lateral_limit,
        traction_per_unit, slipping_grip;
    Doubles front_load_share, cornering_front, cornering_rear, rolling_resistance, drag;
};

ROLLVEX_LANE_INLINE TypeLanes types_of(AppState* const* cars) {
    TypeLanes t;
    const FloatColumns front = float_columns(cars, offsetof(CarType, wheelbase));
    t.wheelbase = front.c[0];
    t.cg_to_front_axle = front.c[1];
    t.cg_to_rear_axle = front.c[2];
    t.mass = front.c[3];
    t.inertia = float_columns(cars, offsetof(CarType, inertia)).c[0];
    const FloatColumns tyres = float_columns(cars, offsetof(CarType, wheel_width));
    t.lateral_limit = tyres.c[1];
    t.traction_per_unit = tyres.c[2];
    t.slipping_grip = tyres.c[3];
    const DoubleColumns share = double_columns(cars, offsetof(CarType, front_load_share));
    t.front_load_share = share.c[0];
    t.cornering_front = share.c[1];
    t.cornering_rear = share.c[2];
    t.rolling_resistance = share.c[3];
    for (int i = 0; i < width; ++i) {
        t.drag[i] = cars[i]->car_type.drag;
    }
    return t;
}

// The brake and the two slip switches of each car, from the block after the car's first eight
// floats; the switches as masks (bool is one byte, 0 or 1; the two bytes after them are
// padding and ignored).
struct Controls {
    Floats brake;
    lanes::FloatMask front_slip, rear_slip;
};
ROLLVEX_LANE_INLINE Controls controls_of(AppState* const* cars) {
    using Words = VectorOf<unsigned, width>;
    const FloatColumns block = float_columns(cars, brake_offset);
    const Words switches = __builtin_bit_cast(Words, block.c[1]);
    return {block.c[0], (switches & 0xffu) != 0u, (switches & 0xff00u) != 0u};
}

// The first eight floats of each car (position, velocity, heading, yaw rate, steering angle and
// throttle, in that order) as a column each, and back.
enum CarColumn {
    pos_x,
    pos_y,
    vel_x,
    vel_y,
    heading_column,
    omega_column,
    steer_column,
    throttle_column
};

// An 8 x 8 block of floats turned over: rows become columns. Three rounds of shuffles that
// interleave pairs, in place of a float inserted at a time.
ROLLVEX_LANE_INLINE void transpose(Floats (&m)[width]) {
    Floats t[width];
    for (int i = 0; i < width; i += 2) {
        t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    Floats u[width];
    for (int i = 0; i < width; i += 4) {
        for (int j = 0; j < 2; ++j) {
            u[i + 2 * j] =
                __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[i + 2 * j + 1] =
                __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    }
    for (int j = 0; j < 4; ++j) {
        m[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        m[j + 4] = __builtin_shufflevector(u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

ROLLVEX_LANE_INLINE void load_cars(AppState* const* cars, Floats (&columns)[width]) {
    for (int i = 0; i < width; ++i) {
        columns[i] = loaded<Floats>(&cars[i]->car);
    }
    transpose(columns);
}

ROLLVEX_LANE_INLINE void store_cars(AppState* const* cars, Floats (&columns)[width]) {
    transpose(columns);
#pragma GCC unroll 8
    for (int i = 0; i < width; ++i) {
        std::memcpy(static_cast<void*>(&cars[i]->car), &columns[i], sizeof(Floats));
    }
}

// The report's values, as lanes.
struct ReportLanes {
    Floats forward_speed, lateral_speed;
    Doubles yaw_angle, sideslip, slip_front, slip_rear;
    Floats lateral_front, lateral_rear, force_x, force_y, torque;
};

// Two float columns as one column of pairs (a first, b second in each eight-byte slot), cars
// 0 to 3 in `low`, 4 to 7 in `high`.
ROLLVEX_LANE_INLINE void pairs_of(Floats a, Floats b, Doubles4& low, Doubles4& high) {
    low = __builtin_bit_cast(Doubles4, __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11));
    high = __builtin_bit_cast(Doubles4, __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15));
}

// Every car's report, written whole: its eight slots are eight columns of the group, turned
// into rows four cars and four slots at a time, each row one car's half report.
ROLLVEX_LANE_INLINE void store_reports(AppState* const* cars, const ReportLanes& r) {
    Doubles4 first[2][4];  // slots 0 to 3, cars 0 to 3 and 4 to 7
    Doubles4 second[2][4]; // slots 4 to 7
    pairs_of(r.forward_speed, r.lateral_speed, first[0][0], first[1][0]);
    first[0][1] = low_of(r.yaw_angle);
    first[1][1] = high_of(r.yaw_angle);
    first[0][2] = low_of(r.sideslip);
    first[1][2] = high_of(r.sideslip);
    first[0][3] = low_of(r.slip_front);
    first[1][3] = high_of(r.slip_front);
    second[0][0] = low_of(r.slip_rear);
    second[1][0] = high_of(r.slip_rear);
    pairs_of(r.lateral_front, r.lateral_rear, second[0][1], second[1][1]);
    pairs_of(r.force_x, r.force_y, second[0][2], second[1][2]);
    second[0][3] =
        __builtin_convertvector(__builtin_shufflevector(r.torque, r.torque, 0, 1, 2, 3), Doubles4);
    second[1][3] =
        __builtin_convertvector(__builtin_shufflevector(r.torque, r.torque, 4, 5, 6, 7), Doubles4);
    // Unrolled, so that the rows stay in registers and each is stored once.
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
        transpose4(first[h]);
        transpose4(second[h]);
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            unsigned char* report = reinterpret_cast<unsigned char*>(&cars[4 * h + j]->report);
            std::memcpy(report, &first[h][j], sizeof(Doubles4));
            std::memcpy(report + sizeof(Doubles4), &second[h][j], sizeof(Doubles4));
        }
    }
}

} // namespace

} // namespace rollvex
