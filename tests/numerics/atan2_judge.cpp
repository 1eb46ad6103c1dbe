// atan2 from MPFR arithmetic: with n = |y|, d = |x| swapped so that n <= d, z = n/d lies in
// [0, 1] and atan2(y, x) = sign(y) (A + s atan z) with A + s t one of t, pi/2 - t, pi - t,
// pi/2 + t by the signs of x and the swap. atan z = atan(k/256) + atan w for the k nearest
// 256 z and w = (256 n - k d)/(256 d + k n), the table's value plus a short series in w.
//
// The error bound, for a stage of P bits, u = 2^-P, and m series terms:
// - k comes from z rounded to double, so |z - k/256| <= 2^-9 + 2^-53 and, as 1 + kz/256 >= 1,
//   |w| < 2^-8.99. k d and k n have at most 9 + 53 bits and 256 n, 256 d are exact, so the
//   difference, the sum and the quotient are each rounded once: w' = w (1 + e), |e| <= 3.001u.
// - atan w = sum over j < m of (-1)^j w^(2j+1)/(2j+1), plus a remainder below
//   |w|^(2m+1)/(2m+1) (alternating, decreasing terms), relatively below 2^-75 for m = 4 and
//   2^-147 for m = 8: negligible against u at 63 and 127 bits. Horner's scheme from the
//   constant 1/(2m-1) (rounded) takes h_j = 1/(2j+1) - q h_(j+1) with q = w'^2 rounded; each
//   product is at most 2^-17.9 times the h it is taken from, so the relative errors of the
//   inner levels reach h_0 scaled by 2^-17.9 each: h_0 is within 1.0001u, and w' h_0 rounded
//   is atan w' within 2.0002u. atan(w(1 + e)) is atan w within 1.00001|e| (|w| small), so the
//   series gives b = atan w within 5.03u.
// - a = atan(k/256) rounded (u). For k >= 1, atan(k/256) + |atan w| is at most 3.001 times
//   atan z (the worst case k = 1, w = -2^-9), so a + b rounded is atan z within
//   5.03u * 3.001 + 1.001u < 16.2u; for k = 0 it is b itself (5.03u).
// - A is pi/2 or pi rounded (or pi rounded, halved exactly: u), and |A| + atan z is at most
//   three times the result (pi/2 - t with t <= pi/4 is the worst), so A + s t rounded is
//   within 16.2u * 3 + 1.001u < 50u = 2^5.65 u of the true angle, relatively.
// An error below 2^(6-P) of the true value is below 2^(E+7-P) with E the computed value's
// exponent (its magnitude below 2^E): mpfr_can_round with P - 7 then says whether every value
// within it rounds to the same double. The true angle of two nonzero finite doubles is never a
// double or a midpoint (atan of a nonzero rational is transcendental), so rounding is never
// tied.
#include "tests/numerics/atan2_judge.h"

#include <mpfr.h>

#include <cmath>

namespace judge {

namespace {

constexpr int table_steps = 256; // k/256 for k = 0 .. 256
constexpr int narrow_bits = 63;  // MPFR's one-limb fast paths
constexpr int narrow_terms = 4;
constexpr int wide_bits = 127; // its two-limb fast paths
constexpr int wide_terms = 8;
constexpr int most_terms = wide_terms;
constexpr int bound_bits = 7;           // error below 2^(E + 7 - P), see above
constexpr long lowest_exponent = -1000; // below, the double may be subnormal: MPFR decides

// Widest exponent range while a stage computes: w^2 of a tiny w must not underflow.
struct WideExponents {
    mpfr_exp_t emin = mpfr_get_emin();
    mpfr_exp_t emax = mpfr_get_emax();
    WideExponents() {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
    ~WideExponents() {
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }
    WideExponents(const WideExponents&) = delete;
    WideExponents& operator=(const WideExponents&) = delete;
};

} // namespace

struct Atan2Judge::Stage {
    mpfr_prec_t bits;
    int terms;
    mpfr_t atan_table[table_steps + 1]; // atan(k/256), rounded
    mpfr_t inverse_odd[most_terms];     // 1/(2j+1) for j < terms, rounded
    mpfr_t pi, half_pi, n, d, t1, t2, w, q, h;

    Stage(mpfr_prec_t p, int series_terms) : bits(p), terms(series_terms) {
        WideExponents range;
        mpfr_inits2(p, pi, half_pi, n, d, t1, t2, w, q, h, static_cast<mpfr_ptr>(nullptr));
        mpfr_const_pi(pi, MPFR_RNDN);
        mpfr_div_2ui(half_pi, pi, 1, MPFR_RNDN);
        mpfr_t c;
        mpfr_init2(c, 64);
        for (int k = 0; k <= table_steps; ++k) {
            mpfr_init2(atan_table[k], p);
            mpfr_set_ui_2exp(c, static_cast<unsigned long>(k), -8, MPFR_RNDN); // exact
            mpfr_atan(atan_table[k], c, MPFR_RNDN);
        }
        mpfr_clear(c);
        for (int j = 0; j < terms; ++j) {
            mpfr_init2(inverse_odd[j], p);
            mpfr_set_ui(inverse_odd[j], 1, MPFR_RNDN);
            mpfr_div_ui(inverse_odd[j], inverse_odd[j], static_cast<unsigned long>(2 * j + 1),
                        MPFR_RNDN);
        }
    }
    ~Stage() {
        for (mpfr_t& v : atan_table) {
            mpfr_clear(v);
        }
        for (int j = 0; j < terms; ++j) {
            mpfr_clear(inverse_odd[j]);
        }
        mpfr_clears(pi, half_pi, n, d, t1, t2, w, q, h, static_cast<mpfr_ptr>(nullptr));
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The rounded atan2 of finite nonzero y, x into out, or false if the bound cannot decide
    // it or it may lie near the subnormal range.
    bool decide(double y, double x, double& out) {
        WideExponents range;
        const double ay = std::fabs(y);
        const double ax = std::fabs(x);
        const bool swapped = ay > ax;
        const double num = swapped ? ax : ay;
        const double den = swapped ? ay : ax;
        const unsigned long k =
            static_cast<unsigned long>(std::nearbyint(num / den * table_steps)); // 0 .. 256
        mpfr_set_d(n, num, MPFR_RNDN);
        mpfr_set_d(d, den, MPFR_RNDN);
        mpfr_mul_ui(t1, d, k, MPFR_RNDN); // exact
        mpfr_mul_2ui(t2, n, 8, MPFR_RNDN);
        mpfr_sub(w, t2, t1, MPFR_RNDN);
        mpfr_mul_ui(t1, n, k, MPFR_RNDN); // exact
        mpfr_mul_2ui(t2, d, 8, MPFR_RNDN);
        mpfr_add(t2, t2, t1, MPFR_RNDN);
        mpfr_div(w, w, t2, MPFR_RNDN);

        mpfr_sqr(q, w, MPFR_RNDN);
        mpfr_set(h, inverse_odd[terms - 1], MPFR_RNDN);
        for (int j = terms - 2; j >= 0; --j) {
            mpfr_mul(h, h, q, MPFR_RNDN);
            mpfr_sub(h, inverse_odd[j], h, MPFR_RNDN);
        }
        mpfr_mul(h, h, w, MPFR_RNDN);             // atan w
        mpfr_add(h, h, atan_table[k], MPFR_RNDN); // atan z

        if (x > 0) {
            if (swapped) {
                mpfr_sub(h, half_pi, h, MPFR_RNDN);
            }
        } else if (swapped) {
            mpfr_add(h, half_pi, h, MPFR_RNDN);
        } else {
            mpfr_sub(h, pi, h, MPFR_RNDN);
        }
        if (mpfr_zero_p(h) || mpfr_get_exp(h) < lowest_exponent ||
            !mpfr_can_round(h, bits - bound_bits, MPFR_RNDN, MPFR_RNDN, 53)) {
            return false;
        }
        out = std::copysign(mpfr_get_d(h, MPFR_RNDN), y);
        return true;
    }
};

Atan2Judge::Atan2Judge()
    : narrow_(new Stage(narrow_bits, narrow_terms)), wide_(new Stage(wide_bits, wide_terms)) {}

Atan2Judge::~Atan2Judge() {
    delete narrow_;
    delete wide_;
}

double Atan2Judge::at(double y, double x) {
    ++judged_;
    double out = 0;
    if (std::isfinite(y) && std::isfinite(x) && y != 0 && x != 0) {
        if (narrow_->decide(y, x, out)) {
            return out;
        }
        ++widened_;
        if (wide_->decide(y, x, out)) {
            return out;
        }
    }
    ++undecided_;
    return atan2(y, x);
}

} // namespace judge
