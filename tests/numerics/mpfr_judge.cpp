// MPFR at 53 bits with the double exponent range gives the correctly rounded double; at 320
// bits it measures how near a value comes to a rounding boundary.
#include "tests/numerics/mpfr_judge.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace judge {
namespace {

constexpr mpfr_prec_t double_bits = 53;
constexpr mpfr_prec_t wide_bits = 320;

// One value of fn at the given precision into out (initialised by the caller).
int eval(Fn fn, mpfr_t out, double a, double b) {
    mpfr_t x, y;
    mpfr_init2(x, double_bits);
    mpfr_init2(y, double_bits);
    mpfr_set_d(x, a, MPFR_RNDN);
    mpfr_set_d(y, b, MPFR_RNDN);
    int t = 0;
    switch (fn) {
    case Fn::sin:
        t = mpfr_sin(out, x, MPFR_RNDN);
        break;
    case Fn::cos:
        t = mpfr_cos(out, x, MPFR_RNDN);
        break;
    case Fn::atan2:
        t = mpfr_atan2(out, x, y, MPFR_RNDN);
        break;
    }
    mpfr_clear(x);
    mpfr_clear(y);
    return t;
}

double rel_error(Fn fn, double a, double b, double hi, double lo) {
    mpfr_t r, v;
    mpfr_init2(r, wide_bits);
    mpfr_init2(v, wide_bits);
    eval(fn, r, a, b);
    mpfr_set_d(v, hi, MPFR_RNDN);
    mpfr_add_d(v, v, lo, MPFR_RNDN);
    mpfr_sub(v, v, r, MPFR_RNDN);
    mpfr_div(v, v, r, MPFR_RNDN);
    const double e = std::fabs(mpfr_get_d(v, MPFR_RNDN));
    mpfr_clear(r);
    mpfr_clear(v);
    return e;
}

} // namespace

// The double of r, rounded once more into the subnormal range where it falls there; t is the
// ternary value of r's own rounding.
double to_double(mpfr_t r, int t) {
    mpfr_subnormalize(r, t, MPFR_RNDN);
    return mpfr_get_d(r, MPFR_RNDN);
}

double rounded(Fn fn, double a, double b) {
    mpfr_t r;
    mpfr_init2(r, double_bits);
    const double d = to_double(r, eval(fn, r, a, b));
    mpfr_clear(r);
    return d;
}

SinCos sin_cos(double x) {
    mpfr_t a, s, c;
    mpfr_inits2(double_bits, a, s, c, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, x, MPFR_RNDN);
    // The return value packs both ternary values: s + 4 c, each 0 exact, 1 above, 2 below.
    const int both = mpfr_sin_cos(s, c, a, MPFR_RNDN);
    const auto ternary = [](int code) { return code == 0 ? 0 : code == 1 ? 1 : -1; };
    const SinCos out{to_double(s, ternary(both & 3)), to_double(c, ternary(both >> 2))};
    mpfr_clears(a, s, c, static_cast<mpfr_ptr>(nullptr));
    return out;
}

double boundary_distance(Fn fn, double a, double b) {
    mpfr_t r, m;
    mpfr_init2(r, wide_bits);
    mpfr_init2(m, wide_bits);
    eval(fn, r, a, b);
    // ulp of the double nearest the value, then the value's position within its ulp.
    const double d = mpfr_get_d(r, MPFR_RNDN);
    int e = 0;
    std::frexp(d, &e);
    const long ulp_exponent = std::max(e - 53, -1074);
    mpfr_mul_2si(m, r, -ulp_exponent, MPFR_RNDN); // value in ulps
    mpfr_frac(m, m, MPFR_RNDN);                   // position in [−1, 1)
    mpfr_abs(m, m, MPFR_RNDN);
    mpfr_sub_d(m, m, 0.5, MPFR_RNDN);
    mpfr_abs(m, m, MPFR_RNDN);
    const double dist = mpfr_get_d(m, MPFR_RNDN);
    mpfr_clear(r);
    mpfr_clear(m);
    return dist;
}

void use_double_range() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
}

double sin(double x) {
    return rounded(Fn::sin, x, 0);
}
double cos(double x) {
    return rounded(Fn::cos, x, 0);
}
double atan2(double y, double x) {
    return rounded(Fn::atan2, y, x);
}

double relative_error_sin(double x, double hi, double lo) {
    return rel_error(Fn::sin, x, 0, hi, lo);
}
double relative_error_cos(double x, double hi, double lo) {
    return rel_error(Fn::cos, x, 0, hi, lo);
}
double relative_error_atan2(double y, double x, double hi, double lo) {
    return rel_error(Fn::atan2, y, x, hi, lo);
}

double relative_error_reduced(double x, double hi, double lo) {
    // x < 2^1024 and k pi/256 to 2^-200 absolute: pi to about 1250 bits; 1600 leave room.
    constexpr mpfr_prec_t reduction_bits = 1600;
    mpfr_t step, r, v;
    mpfr_inits2(reduction_bits, step, r, v, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(step, MPFR_RNDN);
    mpfr_div_2ui(step, step, 8, MPFR_RNDN);
    mpfr_set_d(r, x, MPFR_RNDN);
    mpfr_remainder(r, r, step, MPFR_RNDN);
    mpfr_set_d(v, hi, MPFR_RNDN);
    mpfr_add_d(v, v, lo, MPFR_RNDN);
    mpfr_sub(v, v, r, MPFR_RNDN);
    mpfr_div(v, v, r, MPFR_RNDN);
    const double e = std::fabs(mpfr_get_d(v, MPFR_RNDN));
    mpfr_clears(step, r, v, static_cast<mpfr_ptr>(nullptr));
    return e;
}

bool same(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) {
        return true;
    }
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

std::string hex(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

} // namespace judge
