// The table-and-series atan2 judge against MPFR's own atan2 pair by pair: every quadrant and
// both sides of the swap at |y| = |x|, the table's rounding edges, tiny and huge ratios into
// the subnormal range, subnormal arguments, the special values and the hardest speed pairs; and
// a result one ulp off in either direction is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "numerics/bits.h"
#include "tests/numerics/atan2_judge.h"

namespace {

using Pair = std::pair<double, double>; // y, x

using rollvex::cr::detail::from_bits;

// Each pair in the four quadrants and swapped.
void add_all_signs(std::vector<Pair>& out, double y, double x) {
    for (const Pair& p : {Pair{y, x}, Pair{x, y}}) {
        for (const double sy : {1.0, -1.0}) {
            for (const double sx : {1.0, -1.0}) {
                out.push_back({sy * p.first, sx * p.second});
            }
        }
    }
}

std::vector<Pair> pairs() {
    std::vector<Pair> out;
    std::mt19937_64 gen(20181);
    std::uniform_real_distribution<float> speed(-60.0f, 60.0f);
    for (int i = 0; i < 3000; ++i) {
        out.push_back({from_bits(gen()), from_bits(gen())}); // every exponent and the specials
        out.push_back({speed(gen), speed(gen)});
    }
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0, tiny, 0x1p-1022, 1.0, big, inf, std::nan("")};
    for (const double a : specials) {
        for (const double b : specials) {
            add_all_signs(out, a, b);
        }
    }
    for (int i = 0; i < 200; ++i) {
        const double x = std::ldexp(1.0 + static_cast<double>(gen() >> 12) * 0x1p-52,
                                    static_cast<int>(gen() % 2000) - 1000);
        add_all_signs(out, x, x);                      // on the swap
        add_all_signs(out, std::nextafter(x, 0.0), x); // just off it
        add_all_signs(out, x * (1.0 / 512), x);        // between table entries 0 and 1
        add_all_signs(out, std::nextafter(x * (3.0 / 512), 0.0), x); // table rounding edge
        add_all_signs(out, x * 0x1p-60, x);                          // tiny ratios
        add_all_signs(out, std::ldexp(x, -1030), x);                 // results near the subnormals
        add_all_signs(out, std::ldexp(x, -1100), x);
    }
    for (const double y : {0x1.80464p+2, 0x1.65c4bp+4, 0x1.98163cp+5, 0x1.3cf0dcp+5}) {
        for (const double x : {0x1.4de0fp+5, 0x1.1448eep+5, 0x1.c792b4p+5, 0x1.3df47cp+5}) {
            add_all_signs(out, y, x); // the hard cases among them, and their neighbours
        }
    }
    return out;
}

TEST(Atan2Judge, MatchesMpfrPairByPair) {
    judge::use_double_range();
    judge::Atan2Judge j;
    for (const Pair& p : pairs()) {
        const double got = j.at(p.first, p.second);
        const double want = judge::atan2(p.first, p.second);
        ASSERT_TRUE(judge::same(got, want))
            << "atan2(" << judge::hex(p.first) << ", " << judge::hex(p.second)
            << ") = " << judge::hex(got) << ", MPFR " << judge::hex(want);
    }
    // Both stages take part, and they decide nearly every pair that is not special.
    EXPECT_GT(j.widened(), j.judged() / 50);
    EXPECT_LT(j.undecided(), j.judged() / 5);
}

TEST(Atan2Judge, RefusesAResultOneUlpOff) {
    judge::use_double_range();
    judge::Atan2Judge j;
    const std::vector<Pair> all = pairs();
    for (std::size_t i = 0; i < all.size(); i += 7) {
        const auto [y, x] = all[i];
        const double right = judge::atan2(y, x);
        EXPECT_TRUE(j.accepts(y, x, right)) << judge::hex(y) << ", " << judge::hex(x);
        if (std::isnan(right)) {
            continue;
        }
        for (const double dir : {-INFINITY, INFINITY}) {
            EXPECT_FALSE(j.accepts(y, x, std::nextafter(right, dir)))
                << judge::hex(y) << ", " << judge::hex(x);
        }
    }
}

} // namespace
