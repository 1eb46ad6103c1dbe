// Exact sums and products of doubles and the double-double numbers built from them. Products
// split each factor in halves (Veltkamp), so nothing depends on a fused multiply-add.
#pragma once

namespace rollvex::cr::detail {

// hi + lo with |lo| <= ulp(hi)/2.
struct DoubleDouble {
    double hi;
    double lo;
};

// -v, exact.
inline DoubleDouble negated(DoubleDouble v) {
    return {-v.hi, -v.lo};
}

// a + b = s + e exactly, any a and b (Knuth).
inline DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a + b = s + e exactly when |a| >= |b| or a == 0 (Dekker).
inline DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    const double e = b - (s - a);
    return {s, e};
}

// a = hi + lo with hi holding the top 26 bits; |a| < 2^995 so that the scaled copy is finite.
inline DoubleDouble split(double a) {
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double c = splitter * a;
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a * b = p + e exactly, for products and halves that neither overflow nor underflow.
inline DoubleDouble two_prod(double a, double b) {
    const double p = a * b;
    const DoubleDouble as = split(a);
    const DoubleDouble bs = split(b);
    const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

// Product of two double-doubles, relative error below 2^-102.
inline DoubleDouble dd_mul(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = two_prod(a.hi, b.hi);
    const double lo = p.lo + (a.hi * b.lo + a.lo * b.hi);
    return fast_two_sum(p.hi, lo);
}

// Sum of two double-doubles, relative error below 2^-103 when no cancellation halves the sum.
inline DoubleDouble dd_add(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = two_sum(a.hi, b.hi);
    const double lo = s.lo + (a.lo + b.lo);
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
