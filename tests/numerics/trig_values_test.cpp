// sin, cos, sincos and atan2 against MPFR's correctly rounded values: a few million random
// arguments of the kinds the program meets (single-precision headings and steering angles
// widened to double, the panel's double angles, the model's speeds) and of every other kind
// (huge, tiny, subnormal, near multiples of pi/2, across the reduction's limits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/trig.h"
#include "numerics/trig_lanes.h"
#include "tests/numerics/mpfr_judge.h"

using namespace rollvex;

namespace {

class TrigValues : public ::testing::Test {
  protected:
    void SetUp() override { judge::use_double_range(); }
};

double from_bits(std::uint64_t b) {
    double d = 0;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// Checks sin, cos and both halves of sincos at x; counts failures, reports the first few. The
// lane functions are checked on the same arguments, taken in groups as they come, so a group
// mixes arguments for the fast, the accurate and the slow path.
struct Checker {
    long checked = 0;
    long failed = 0;
    struct Pending {
        double a, b, want_a, want_b;
    };
    std::vector<Pending> sincos_group, atan2_group;

    void sincos_at(double x) {
        const double s = judge::sin(x);
        const double c = judge::cos(x);
        const cr::SinCos both = cr::sincos(x);
        expect("sin", x, 0, cr::sin(x), s);
        expect("cos", x, 0, cr::cos(x), c);
        expect("sincos.sin", x, 0, both.sin, s);
        expect("sincos.cos", x, 0, both.cos, c);
        sincos_group.push_back({x, 0, s, c});
        if (sincos_group.size() == lanes::width) {
            check_sincos_lanes();
        }
    }
    void atan2_at(double y, double x) {
        const double want = judge::atan2(y, x);
        expect("atan2", y, x, cr::atan2(y, x), want);
        atan2_group.push_back({y, x, want, 0});
        if (atan2_group.size() == lanes::width) {
            check_atan2_lanes();
        }
    }
    // A short last group is filled with copies of its first argument; each build of the lane
    // code the processor runs takes the group.
    void check_sincos_lanes() {
        double x[lanes::width], sin[lanes::width], cos[lanes::width];
        for (int i = 0; i < lanes::width; ++i) {
            x[i] = sincos_group[i % sincos_group.size()].a;
        }
        for (const lanes::Isa isa : lanes::every_isa) {
            if (!lanes::isa_available(isa)) {
                continue;
            }
            cr::sincos_lanes(x, sin, cos, isa);
            for (std::size_t i = 0; i < sincos_group.size(); ++i) {
                const Pending& p = sincos_group[i];
                expect(isa_name(isa, "sin"), p.a, 0, sin[i], p.want_a);
                expect(isa_name(isa, "cos"), p.a, 0, cos[i], p.want_b);
            }
        }
        sincos_group.clear();
    }
    void check_atan2_lanes() {
        double y[lanes::width], x[lanes::width], angle[lanes::width];
        for (int i = 0; i < lanes::width; ++i) {
            y[i] = atan2_group[i % atan2_group.size()].a;
            x[i] = atan2_group[i % atan2_group.size()].b;
        }
        for (const lanes::Isa isa : lanes::every_isa) {
            if (!lanes::isa_available(isa)) {
                continue;
            }
            cr::atan2_lanes(y, x, angle, isa);
            for (std::size_t i = 0; i < atan2_group.size(); ++i) {
                const Pending& p = atan2_group[i];
                expect(isa_name(isa, "atan2"), p.a, p.b, angle[i], p.want_a);
            }
        }
        atan2_group.clear();
    }
    static std::string isa_name(lanes::Isa isa, const char* fn) {
        return std::string(lanes::isa_name(isa)) + " lanes " + fn;
    }
    void expect(const std::string& fn, double a, double b, double got, double want) {
        ++checked;
        if (!judge::same(got, want)) {
            if (++failed <= 10) {
                ADD_FAILURE() << fn << "(" << judge::hex(a) << (b != 0 ? ", " + judge::hex(b) : "")
                              << ") = " << judge::hex(got) << ", nearest " << judge::hex(want);
            }
        }
    }
    ~Checker() {
        if (!sincos_group.empty()) {
            check_sincos_lanes();
        }
        if (!atan2_group.empty()) {
            check_atan2_lanes();
        }
        EXPECT_EQ(failed, 0) << "of " << checked;
    }
};

float float_from_bits(std::uint32_t b) {
    float f = 0;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

TEST_F(TrigValues, SinCosOfSinglePrecisionValuesOfEveryExponent) {
    std::mt19937_64 gen(11);
    Checker check;
    for (int i = 0; i < 400000; ++i) {
        const float f = float_from_bits(static_cast<std::uint32_t>(gen()));
        if (std::isfinite(f)) {
            check.sincos_at(f);
        }
    }
}

// Headings of a long drive (never wrapped) and steering angles, as the model widens them.
TEST_F(TrigValues, SinCosOfHeadingsAndSteeringAngles) {
    std::mt19937_64 gen(12);
    std::uniform_real_distribution<float> heading(-5000.0f, 5000.0f);
    std::uniform_real_distribution<float> steer(-0.7f, 0.7f);
    Checker check;
    for (int i = 0; i < 500000; ++i) {
        check.sincos_at(static_cast<double>(heading(gen)));
        check.sincos_at(static_cast<double>(steer(gen)));
    }
}

TEST_F(TrigValues, SinCosOfDoublesInThePanelsRange) {
    std::mt19937_64 gen(13);
    std::uniform_real_distribution<double> angle(-8.0, 8.0);
    Checker check;
    for (int i = 0; i < 800000; ++i) {
        check.sincos_at(angle(gen));
    }
}

// Exponents from 2^14 (where the long reduction starts) to the largest double.
TEST_F(TrigValues, SinCosOfHugeDoubles) {
    std::mt19937_64 gen(14);
    Checker check;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t exponent = 1023 + 14 + gen() % (2047 - 1023 - 14);
        const std::uint64_t bits = (gen() & 0x800fffffffffffffu) | (exponent << 52);
        check.sincos_at(from_bits(bits));
    }
}

// Subnormals, tiny values and the band where sin x stops rounding to x and cos x to 1.
TEST_F(TrigValues, SinCosOfTinyAndSubnormalDoubles) {
    std::mt19937_64 gen(15);
    Checker check;
    for (int i = 0; i < 100000; ++i) {
        check.sincos_at(from_bits(gen() & 0x800fffffffffffffu)); // subnormal
        const std::uint64_t exponent = 1023 - 40 + gen() % 20;   // 2^-40 .. 2^-21
        check.sincos_at(from_bits((gen() & 0x800fffffffffffffu) | (exponent << 52)));
    }
}

// The doubles nearest k pi/2 and pi/256 and their neighbours, where the reduced argument
// cancels most; and both sides of the short reduction's limit.
TEST_F(TrigValues, SinCosNearMultiplesOfPiAndTheReductionLimit) {
    Checker check;
    const double half_pi = 1.5707963267948966;
    for (int k = -2000; k <= 2000; ++k) {
        for (double step : {half_pi, half_pi / 128}) {
            const double x = k * step;
            double y = x;
            for (int n = 0; n < 4; ++n) {
                y = std::nextafter(y, -INFINITY);
            }
            for (int n = 0; n < 9; ++n, y = std::nextafter(y, INFINITY)) {
                check.sincos_at(y);
            }
        }
    }
    for (double k : {1e6, 3e7, 1e9, 2e12, 6e15}) {
        const double x = std::nearbyint(k) * half_pi;
        check.sincos_at(x);
        check.sincos_at(std::nextafter(x, 0));
        check.sincos_at(std::nextafter(x, INFINITY));
    }
    // The double nearest a multiple of pi/2 among all doubles, r about 2^-61.
    check.sincos_at(std::ldexp(6381956970095103.0, 797));
    double x = 24576.0;
    for (int n = 0; n < 5; ++n) {
        x = std::nextafter(x, 0);
    }
    for (int n = 0; n < 10; ++n, x = std::nextafter(x, INFINITY)) {
        check.sincos_at(x);
        check.sincos_at(-x);
    }
}

// One argument within 2^-20 of a table point in each lane position in turn, the other lanes
// ordinary headings: the lanes near a point (next to a multiple of pi/2 and needing the fine
// remainder, next to another table point, a key's steering angle, just off 0) each take their
// own reduction and bound while the group's others keep theirs.
TEST_F(TrigValues, SinCosOfOneArgumentNearATablePointAmongOrdinaryOnes) {
    Checker check;
    const double half_pi = 1.5707963267948966;
    const double near_point[] = {std::nextafter(half_pi, 0.0),
                                 std::nextafter(3 * half_pi, INFINITY),
                                 std::nextafter(-4 * half_pi, 0.0),
                                 std::nextafter(100 * half_pi, 0.0),
                                 5 * half_pi / 128,
                                 std::nextafter(-37 * half_pi / 128, 0.0),
                                 static_cast<float>(3 * half_pi / 16),
                                 static_cast<float>(-9 * half_pi / 16),
                                 0x1p-22,
                                 -0x1.8p-21,
                                 0.0};
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<float> heading(-10.0f, 10.0f);
    for (const double x : near_point) {
        for (int lane = 0; lane < lanes::width; ++lane) {
            for (int i = 0; i < lanes::width; ++i) {
                check.sincos_at(i == lane ? x : heading(gen));
            }
        }
    }
}

TEST_F(TrigValues, SinCosOfSpecialValues) {
    Checker check;
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,
                             -0.0,
                             inf,
                             -inf,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             0x1p-26,
                             0x1p-27,
                             std::nextafter(0x1p-26, 0),
                             std::nextafter(0x1p-27, 0),
                             0x1.921fb54442d18p-1,
                             0x1.921fb54442d18p+0};
    for (double v : values) {
        check.sincos_at(v);
    }
    EXPECT_TRUE(std::signbit(cr::sin(-0.0)));
    EXPECT_TRUE(std::isnan(cr::sin(inf)) && std::isnan(cr::cos(-inf)));
}

// The model's shapes: atan2(half wheelbase * yaw rate, forward speed) and
// atan2(lateral speed, forward speed), speeds single precision widened to double.
TEST_F(TrigValues, Atan2OfTheModelsSpeeds) {
    std::mt19937_64 gen(16);
    std::uniform_real_distribution<float> speed(-60.0f, 60.0f);
    std::uniform_real_distribution<float> slow(-0.01f, 0.01f);
    std::uniform_real_distribution<float> yaw_rate(-6.0f, 6.0f);
    Checker check;
    for (int i = 0; i < 300000; ++i) {
        const double u = speed(gen);
        const double q = 1.0 * static_cast<double>(yaw_rate(gen)); // half of a 2 m wheelbase
        check.atan2_at(q, u);
        check.atan2_at(static_cast<double>(speed(gen)), u);
        check.atan2_at(static_cast<double>(slow(gen)), static_cast<double>(slow(gen)));
    }
}

// Groups of a forward drive's pairs (x > 0, |y| < x: the angle is +-theta; single-precision
// speeds), whole, and with one pair of another kind in each lane position in turn: another
// quadrant, a ratio above 1, a zero, a NaN whose payload fills the low bits, doubles of 53
// significant bits.
TEST_F(TrigValues, Atan2OfOnePairOfAnotherKindAmongForwardOnes) {
    const double nan_payload = from_bits(0x7ff800000000007fu);
    const double other_kind[][2] = {
        {0.3, -20.0},     {-0.3, -20.0}, {5.0, 1.0},       {-30.0, 2.0},      {7.0, -7.5},
        {-0.0, 3.0},      {0.25, -0.0},  {nan_payload, 1}, {1, -nan_payload}, {0x1p-60, 1.0},
        {1.0, 0x1p-1070}, {2.5, 2.5},    {0.1, 0.7},       {-1.0 / 3, 2.0},   {0.3, 1.0 / 3}};
    std::mt19937_64 gen(19);
    std::uniform_real_distribution<float> forward(0.5f, 60.0f);
    std::uniform_real_distribution<float> share(-0.99f, 0.99f);
    const auto forward_pair = [&](Checker& check) {
        const double u = forward(gen);
        check.atan2_at(static_cast<float>(u * share(gen)), u);
    };
    Checker check;
    for (int group = 0; group < 2000; ++group) {
        for (int i = 0; i < lanes::width; ++i) {
            forward_pair(check);
        }
    }
    for (const auto& pair : other_kind) {
        for (int lane = 0; lane < lanes::width; ++lane) {
            for (int i = 0; i < lanes::width; ++i) {
                if (i == lane) {
                    check.atan2_at(pair[0], pair[1]);
                } else {
                    forward_pair(check);
                }
            }
        }
    }
    // Forward pairs of full doubles, one to a group.
    std::uniform_real_distribution<double> full_forward(0.5, 60.0);
    std::uniform_real_distribution<double> full_share(-0.99, 0.99);
    for (int group = 0; group < 4000; ++group) {
        for (int i = 0; i < lanes::width; ++i) {
            if (i == group % lanes::width) {
                const double u = full_forward(gen);
                check.atan2_at(u * full_share(gen), u);
            } else {
                forward_pair(check);
            }
        }
    }
}

TEST_F(TrigValues, Atan2OfDoublesOfEveryExponent) {
    std::mt19937_64 gen(17);
    Checker check;
    for (int i = 0; i < 300000; ++i) {
        const double y = from_bits(gen());
        const double x = from_bits(gen());
        if (!std::isnan(y) && !std::isnan(x)) {
            check.atan2_at(y, x);
        }
        // Exponents close together: every quadrant, ratios near 1.
        const double a = from_bits((gen() & 0x800fffffffffffffu) | (std::uint64_t{1020} << 52));
        const double b = from_bits((gen() & 0x800fffffffffffffu) | (std::uint64_t{1023} << 52));
        check.atan2_at(a, b);
        check.atan2_at(b, a);
    }
}

// Ratios around 2^-57, where the exact tiny-ratio rule takes over, and results in the
// subnormal range, midpoints between subnormals included.
TEST_F(TrigValues, Atan2OfTinyRatiosAndSubnormalResults) {
    std::mt19937_64 gen(18);
    Checker check;
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (int i = 0; i < 100000; ++i) {
        const int gap = 50 + static_cast<int>(gen() % 16);
        const double y = std::ldexp(mantissa(gen), -static_cast<int>(gen() % 900));
        const double x = std::ldexp(y * mantissa(gen), gap);
        check.atan2_at(y, x);
        check.atan2_at(-y, x);
        check.atan2_at(y, -x);
        check.atan2_at(x, y);
        check.atan2_at(from_bits(gen() % (std::uint64_t{1} << 53)), 0x1p+0 + mantissa(gen));
    }
    // y/x an odd number of half subnormal steps: the exact value is just below a midpoint.
    for (std::uint64_t k = 1; k < 2000; k += 2) {
        check.atan2_at(from_bits(k), 2.0);
        check.atan2_at(from_bits(3 * k), 6.0);
        check.atan2_at(-from_bits(k * 5), 10.0);
        check.atan2_at(from_bits(k), 2.0 + 0x1p-51);
    }
    check.atan2_at(0x1p-1022 - 0x1p-1074, 1.0);
    check.atan2_at(0x1p-1021 - 0x1p-1074, 2.0); // exactly between the largest subnormal and 2^-1022
}

TEST_F(TrigValues, Atan2OfEverySignZeroInfinityAndNaNPair) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0,   -0.0,   0x1p-1074, -0x1p-1074, 1.0, -1.0,
                             3e300, -3e300, inf,       -inf,       nan, 0.5};
    Checker check;
    for (double y : values) {
        for (double x : values) {
            check.atan2_at(y, x);
        }
    }
}

} // namespace
