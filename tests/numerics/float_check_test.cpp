// The float check with planted wrong results: sin, cos or sincos one ulp off at chosen floats
// (hard cases, below 2^-24, a very tiny float whose cosine rounds to 1, deep into a run past a
// restart, negative and huge floats) must be reported exactly there, and the same by the
// stepping judge and by MPFR's sin_cos alone, over runs around each planted float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "numerics/trig.h"
#include "tests/numerics/float_check.h"
#include "tests/numerics/float_sweep.h"

namespace {

namespace cr = rollvex::cr;

std::uint32_t pattern_of(float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

enum class Which { sin, cos, sincos_sin, sincos_cos };

struct Plant {
    float at;
    Which which;
    double toward;        // the direction of the wrong ulp
    std::uint32_t before; // floats the run steps through before it
};

const std::vector<Plant>& plants() {
    static const std::vector<Plant> p = {
        {0x1.fcb922p+1f, Which::sin, INFINITY, 300},        // a hard case
        {0x1.879f44p+103f, Which::cos, -INFINITY, 300},     // a hard case, huge
        {0x1.c48c6p-25f, Which::sincos_sin, INFINITY, 300}, // below 2^-24: the series
        {0x1p-100f, Which::cos, -INFINITY, 10},             // cos rounds to 1
        {0x1.5p-20f, Which::sincos_cos, INFINITY, 300},
        {-3.0f, Which::sincos_sin, -INFINITY, 300},
        {1.25f, Which::cos, INFINITY, 70000},       // past the run's restart from MPFR
        {0x1.000002p+0f, Which::sin, -INFINITY, 1}, // just after a binade's first float
    };
    return p;
}

struct Failure {
    std::string fn;
    double x;
    bool operator==(const Failure& o) const { return fn == o.fn && judge::same_bits(x, o.x); }
};

void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.fn << "(" << judge::hex(f.x) << ")";
}

double planted(const Plant& p, Which which, double x, double right) {
    return which == p.which && judge::same_bits(x, p.at) ? std::nextafter(right, p.toward) : right;
}

// The failures the check reports over the run around p with the given judge.
template <typename Want> std::vector<Failure> failures(const Plant& p, Want&& want) {
    std::vector<Failure> out;
    const auto sin = [&](double x) { return planted(p, Which::sin, x, cr::sin(x)); };
    const auto cos = [&](double x) { return planted(p, Which::cos, x, cr::cos(x)); };
    const auto sincos = [&](double x) {
        cr::SinCos both = cr::sincos(x);
        both.sin = planted(p, Which::sincos_sin, x, both.sin);
        both.cos = planted(p, Which::sincos_cos, x, both.cos);
        return both;
    };
    const auto fail = [&](const char* fn, double x, double, double) { out.push_back({fn, x}); };
    const std::uint32_t first = pattern_of(p.at) - p.before;
    const std::uint32_t end = pattern_of(p.at) + 500;
    for (std::uint32_t b = first; b < end; b += judge::float_block) {
        const std::uint32_t count = std::min(judge::float_block, end - b);
        judge::check_float_block(b, count, want, sin, cos, sincos, fail);
    }
    return out;
}

const char* name_of(Which w) {
    switch (w) {
    case Which::sin:
        return "sin";
    case Which::cos:
        return "cos";
    case Which::sincos_sin:
        return "sincos.sin";
    default:
        return "sincos.cos";
    }
}

TEST(FloatCheck, ReportsAPlantedWrongResultWithEitherJudge) {
    judge::use_double_range();
    for (const Plant& p : plants()) {
        const std::vector<Failure> expected = {{name_of(p.which), p.at}};
        judge::FloatSweep sweep;
        const std::vector<Failure> stepped =
            failures(p, [&](std::uint32_t bits) { return sweep.at(bits); });
        const std::vector<Failure> direct = failures(
            p, [](std::uint32_t bits) { return judge::sin_cos(judge::float_of_bits(bits)); });
        EXPECT_EQ(stepped, expected) << judge::hex(p.at);
        EXPECT_EQ(direct, expected) << judge::hex(p.at);
        // The stepping judge decided the planted float itself, and nearly every other.
        EXPECT_LT(sweep.undecided(), sweep.judged() / 1000 + 1) << judge::hex(p.at);
    }
}

} // namespace
