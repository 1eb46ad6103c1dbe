// Arguments whose exact sine, cosine or arc tangent lies within 2^-28 ulp or so of a rounding
// boundary, found by tests/numerics/find_hard_cases.cpp (MPFR at 320 bits measured each):
// the fast evaluation cannot decide them, so they exercise the accurate stage's (the slow path
// alone is checked in fast_path_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "numerics/trig.h"
#include "numerics/trig_lanes.h"
#include "tests/numerics/mpfr_judge.h"

using namespace rollvex;

namespace {

using judge::Fn;

struct HardCase {
    Fn fn;
    double a;
    double b; // x of atan2
};

const HardCase hard_cases[] = {
#include "tests/numerics/hard_cases.inc"
}; // namespace

// The function under test at the case's argument(s).
double computed(const HardCase& c) {
    switch (c.fn) {
    case Fn::sin:
        return cr::sin(c.a);
    case Fn::cos:
        return cr::cos(c.a);
    case Fn::atan2:
        return cr::atan2(c.a, c.b);
    }
    return 0;
}

// The lane functions at every case, the sine and cosine cases eight at a time and the atan2
// ones likewise (a short last group filled with its first case), in the build of the lane code
// given.
std::vector<double> computed_in_lanes(lanes::Isa isa) {
    std::vector<double> out(std::size(hard_cases));
    std::vector<std::size_t> of_sincos, of_atan2;
    for (std::size_t i = 0; i < out.size(); ++i) {
        (hard_cases[i].fn == Fn::atan2 ? of_atan2 : of_sincos).push_back(i);
    }
    for (const std::vector<std::size_t>* cases : {&of_sincos, &of_atan2}) {
        for (std::size_t g = 0; g < cases->size(); g += lanes::width) {
            const std::size_t n = std::min<std::size_t>(lanes::width, cases->size() - g);
            double a[lanes::width], b[lanes::width], sin[lanes::width], cos[lanes::width],
                angle[lanes::width];
            for (int j = 0; j < lanes::width; ++j) {
                const HardCase& c = hard_cases[(*cases)[g + j % n]];
                a[j] = c.a;
                b[j] = c.b;
            }
            cr::sincos_lanes(a, sin, cos, isa);
            cr::atan2_lanes(a, b, angle, isa);
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t i = (*cases)[g + j];
                const Fn fn = hard_cases[i].fn;
                out[i] = fn == Fn::sin ? sin[j] : fn == Fn::cos ? cos[j] : angle[j];
            }
        }
    }
    return out;
}

TEST(HardCases, EachRoundsLikeMpfrAndLiesNearABoundary) {
    judge::use_double_range();
    std::vector<std::vector<double>> in_lanes;
    for (const lanes::Isa isa : lanes::every_isa) {
        if (lanes::isa_available(isa)) {
            in_lanes.push_back(computed_in_lanes(isa));
        }
    }
    for (std::size_t i = 0; i < std::size(hard_cases); ++i) {
        const HardCase& c = hard_cases[i];
        const double got = computed(c);
        const double want = judge::rounded(c.fn, c.a, c.b);
        const double distance = judge::boundary_distance(c.fn, c.a, c.b);
        EXPECT_TRUE(judge::same(got, want)) << judge::hex(c.a) << ", " << judge::hex(c.b) << ": "
                                            << judge::hex(got) << ", nearest " << judge::hex(want);
        for (std::size_t isa = 0; isa < in_lanes.size(); ++isa) {
            EXPECT_TRUE(judge::same(in_lanes[isa][i], want))
                << "in lanes (build " << isa << ") " << judge::hex(c.a) << ", " << judge::hex(c.b)
                << ": " << judge::hex(in_lanes[isa][i]) << ", nearest " << judge::hex(want);
        }
        // Still a hard case: nearer to the boundary than the fast path's bound can resolve.
        EXPECT_LT(distance, 0x1p-20) << judge::hex(c.a);
    }
}

// The same arguments negated, and their atan2 in the other quadrants.
TEST(HardCases, SymmetricPartnersRoundLikeMpfr) {
    judge::use_double_range();
    for (const HardCase& c : hard_cases) {
        if (c.fn == Fn::atan2) {
            for (double sy : {1.0, -1.0}) {
                for (double sx : {1.0, -1.0}) {
                    EXPECT_TRUE(judge::same(cr::atan2(sy * c.a, sx * c.b),
                                            judge::atan2(sy * c.a, sx * c.b)))
                        << judge::hex(sy * c.a) << ", " << judge::hex(sx * c.b);
                    EXPECT_TRUE(judge::same(cr::atan2(sy * c.b, sx * c.a),
                                            judge::atan2(sy * c.b, sx * c.a)))
                        << judge::hex(sy * c.b) << ", " << judge::hex(sx * c.a);
                }
            }
        } else {
            EXPECT_TRUE(judge::same(cr::sin(-c.a), judge::sin(-c.a))) << judge::hex(-c.a);
            EXPECT_TRUE(judge::same(cr::cos(-c.a), judge::cos(-c.a))) << judge::hex(-c.a);
            const cr::SinCos both = cr::sincos(c.a);
            EXPECT_TRUE(judge::same(both.sin, judge::sin(c.a))) << judge::hex(c.a);
            EXPECT_TRUE(judge::same(both.cos, judge::cos(c.a))) << judge::hex(c.a);
        }
    }
}

} // namespace
