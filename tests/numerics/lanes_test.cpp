// The lane helpers that split a group into the pieces the instruction set compares and selects
// at once: every lane's result is the scalar comparison or choice of that lane, for orderings
// that differ between signed and unsigned integers and between doubles and their bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numerics/lanes.h"

namespace rollvex {
namespace {

using lanes::Bits;
using lanes::Doubles;
using lanes::Mask;
using lanes::width;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Pairs that order differently under <, <=, ==, != (NaN, signed zeros, infinities, equal values),
// eight lanes a row, each row's lanes different so that a lane moved by the split shows.
const double double_rows[][2][width] = {
    {{0.0, -0.0, nan, 1.0, -inf, 2.5, 0x1p-1074, -3.0}, {-0.0, 0.0, 1.0, nan, inf, 2.5, 0.0, -4.0}},
    {{inf, nan, -1.0, 7.0, 1e300, -0.0, 5.0, 0.5}, {inf, nan, -2.0, 7.0, -1e300, -0.0, 6.0, 0.25}},
};
// Unsigned values either side of 2^63, where a signed comparison would order them the other way.
const std::uint64_t bits_rows[][2][width] = {
    {{0, 1, 0x8000000000000000u, 0x7fffffffffffffffu, ~0ull, 64, 65, 0x7ff0000000000000u},
     {1, 0, 0x7fffffffffffffffu, 0x8000000000000000u, 0, 64, 64, 0xfff0000000000000u}},
};

template <typename V, typename E> V group_of(const E (&values)[width]) {
    V v;
    for (int i = 0; i < width; ++i) {
        v[i] = values[i];
    }
    return v;
}

template <typename V, typename E>
void expect_lanes_are_scalar(const E (&a_in)[width], const E (&b_in)[width]) {
    const V a = group_of<V>(a_in);
    const V b = group_of<V>(b_in);
    const Mask lt = lanes::less(a, b);
    const Mask le = lanes::less_equal(a, b);
    const Mask eq = lanes::equal(a, b);
    const Mask ne = lanes::not_equal(a, b);
    const V chosen = lanes::select(lt, a, b);
    for (int i = 0; i < width; ++i) {
        SCOPED_TRACE(testing::Message() << "lane " << i << ": " << a[i] << ", " << b[i]);
        EXPECT_EQ(lt[i], a[i] < b[i] ? -1 : 0);
        EXPECT_EQ(le[i], a[i] <= b[i] ? -1 : 0);
        EXPECT_EQ(eq[i], a[i] == b[i] ? -1 : 0);
        EXPECT_EQ(ne[i], a[i] != b[i] ? -1 : 0);
        const E want = a[i] < b[i] ? a[i] : b[i];
        const E got = chosen[i]; // a lane has no address of its own
        EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << got;
    }
}

TEST(Lanes, ComparisonsAndSelectsInPiecesAreEachLanesOwn) {
    for (const auto& row : double_rows) {
        expect_lanes_are_scalar<Doubles>(row[0], row[1]);
    }
    for (const auto& row : bits_rows) {
        expect_lanes_are_scalar<Bits>(row[0], row[1]);
    }
}

TEST(Lanes, AnyAndAllSeeEveryLane) {
    for (int set = 0; set < width; ++set) {
        Mask one{};
        one[set] = -1;
        EXPECT_TRUE(lanes::any(one)) << set;
        EXPECT_FALSE(lanes::all(one)) << set;
        Mask all_but_one = ~one;
        EXPECT_TRUE(lanes::any(all_but_one)) << set;
        EXPECT_FALSE(lanes::all(all_but_one)) << set;
    }
    EXPECT_FALSE(lanes::any(Mask{}));
    EXPECT_TRUE(lanes::all(~Mask{}));
}

} // namespace
} // namespace rollvex
