// Exact sums and products of doubles and the double-double numbers built from them. Products
// split each factor in halves (Veltkamp), so nothing depends on a fused multiply-add. Each step
// is written once for a double and for a group of doubles in lanes (numerics/lanes.h): the
// operations are the same IEEE ones lane by lane.
#pragma once

#include "numerics/lanes.h"

namespace rollvex::cr::detail {

// hi + lo with |lo| <= ulp(hi)/2; T is double or a lane group of doubles.
template <typename T> struct DoubleDoubleOf {
    T hi;
    T lo;
};
using DoubleDouble = DoubleDoubleOf<double>;

// -v, exact.
template <typename T> ROLLVEX_LANE_INLINE DoubleDoubleOf<T> negated(DoubleDoubleOf<T> v) {
    return {-v.hi, -v.lo};
}

// a + b = s + e exactly, any a and b (Knuth).
template <typename T> ROLLVEX_LANE_INLINE DoubleDoubleOf<T> two_sum(T a, T b) {
    const T s = a + b;
    const T bb = s - a;
    const T e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a + b = s + e exactly when |a| >= |b| or a == 0 (Dekker).
template <typename T> ROLLVEX_LANE_INLINE DoubleDoubleOf<T> fast_two_sum(T a, T b) {
    const T s = a + b;
    const T e = b - (s - a);
    return {s, e};
}

// a = hi + lo with hi holding the top 26 bits; |a| < 2^995 so that the scaled copy is finite.
template <typename T> ROLLVEX_LANE_INLINE DoubleDoubleOf<T> split(T a) {
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const T c = splitter * a;
    const T hi = c - (c - a);
    return {hi, a - hi};
}

// a * b = p + e exactly, for products and halves that neither overflow nor underflow.
template <typename T> ROLLVEX_LANE_INLINE DoubleDoubleOf<T> two_prod(T a, T b) {
    const T p = a * b;
    const DoubleDoubleOf<T> as = split(a);
    const DoubleDoubleOf<T> bs = split(b);
    const T e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

// Product of two double-doubles, relative error below 2^-102.
inline DoubleDouble dd_mul(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = two_prod(a.hi, b.hi);
    const double lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
    return fast_two_sum(p.hi, lo);
}

// Sum of two double-doubles, relative error below 2^-103 when no cancellation halves the sum.
template <typename T>
ROLLVEX_LANE_INLINE DoubleDoubleOf<T> dd_add(DoubleDoubleOf<T> a, DoubleDoubleOf<T> b) {
    const DoubleDoubleOf<T> s = two_sum(a.hi, b.hi);
    const T lo = s.lo + (a.lo + b.lo);
    return fast_two_sum(s.hi, lo);
}

// a / b to about 2^-100: one correction of the quotient from its exact residual.
inline DoubleDouble dd_div(DoubleDouble a, DoubleDouble b) {
    const double q = a.hi / b.hi;
    const DoubleDouble p = two_prod(q, b.hi);
    const double r = (((a.hi - p.hi) - p.lo) + a.lo) - q * b.lo;
    return fast_two_sum(q, r / b.hi);
}

} // namespace rollvex::cr::detail
