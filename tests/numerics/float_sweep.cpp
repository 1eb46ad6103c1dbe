// Stepping sin and cos from float to float: between neighbours of one binade the argument grows
// by the same step d, so (s, c) turns by the angle d each time.
//
// The error bound, with P = 127 bits and u = 2^-P: the starting values and sin d, cos d are
// MPFR's correctly rounded ones (relative error at most u, so absolute at most u since all lie
// in [-1, 1]). Let E be the error vector (S - s, C - c) in the 2-norm. One step computes
// S' = S cos d + C sin d and C' = C cos d - S sin d with rounded cos d and sin d, whose matrix
// differs from the exact rotation by at most u in each entry (2u in the 2-norm), and rounds each
// of the two products and the sum (at most 3.01u in each component, 4.3u in the 2-norm). So
// |E'| <= (1 + 2u)|E| + 2u + 4.3u, and after n steps from |E| <= sqrt(2) u,
// |E| <= (1 + 2u)^n (sqrt(2) + 6.3 n) u < (8n + 2) u for n <= 2^24. Each value's absolute
// error is at most |E|; mpfr_can_round takes it as a power of two relative to the value's
// exponent and says whether every value within it rounds to the same double.
#include "tests/numerics/float_sweep.h"

#include <mpfr.h>

#include <cmath>
#include <cstring>

namespace judge {

namespace {

constexpr mpfr_prec_t bits = 127; // the widest precision of MPFR's two-limb fast paths
// A run restarts from MPFR's sin_cos after this many steps, keeping the bound's n small.
constexpr std::uint64_t longest_run = std::uint64_t{1} << 20;

double widened(std::uint32_t pattern) {
    float f = 0;
    std::memcpy(&f, &pattern, sizeof f);
    return f;
}

} // namespace

struct FloatSweep::State {
    mpfr_t arg, s, c, sin_d, cos_d, t1, t2, t3;
    mpfr_t one, sixth;      // 1, and 1/6 rounded, for the series start
    bool running = false;   // s and c hold the last float's values
    std::uint32_t last = 0; // that float's bits
    double last_x = 0;
    double d = std::nan(""); // the step sin_d and cos_d turn by
    std::uint64_t steps = 0; // since the run's start

    State() {
        mpfr_init2(arg, 53);
        mpfr_inits2(bits, s, c, sin_d, cos_d, t1, t2, t3, one, sixth,
                    static_cast<mpfr_ptr>(nullptr));
        mpfr_set_ui(one, 1, MPFR_RNDN);
        mpfr_div_ui(sixth, one, 6, MPFR_RNDN);
    }
    ~State() {
        mpfr_clear(arg);
        mpfr_clears(s, c, sin_d, cos_d, t1, t2, t3, one, sixth, static_cast<mpfr_ptr>(nullptr));
    }

    void start(double x) {
        mpfr_set_d(arg, x, MPFR_RNDN);
        mpfr_sin_cos(s, c, arg, MPFR_RNDN);
        steps = 0;
        running = true;
    }

    void step(double x) {
        const double step_d = x - last_x; // neighbours: exact
        if (!(step_d == d)) {
            d = step_d;
            mpfr_set_d(arg, d, MPFR_RNDN);
            mpfr_sin_cos(sin_d, cos_d, arg, MPFR_RNDN);
        }
        mpfr_mul(t1, s, cos_d, MPFR_RNDN);
        mpfr_mul(t2, c, sin_d, MPFR_RNDN);
        mpfr_mul(t3, c, cos_d, MPFR_RNDN);
        mpfr_mul(c, s, sin_d, MPFR_RNDN);
        mpfr_add(s, t1, t2, MPFR_RNDN);
        mpfr_sub(c, t3, c, MPFR_RNDN);
        ++steps;
    }

    // The double of v if an error below 2^error_exponent decides it; false if not (or if it
    // is zero or near the subnormal range, which the double judge handles with its own
    // rounding). mpfr_can_round is quick but refuses an interval that crosses a power of two,
    // as cos does just below 1: there both ends of the interval, bounded outwards, are rounded
    // and compared (rounding is monotonic, so every value between them rounds alike).
    bool decided(mpfr_t v, long error_exponent, double& out) {
        if (mpfr_zero_p(v)) {
            return false;
        }
        const long e = mpfr_get_exp(v);
        if (e < -1000) {
            return false;
        }
        if (!mpfr_can_round(v, e - error_exponent, MPFR_RNDN, MPFR_RNDN, 53)) {
            mpfr_set_ui_2exp(t3, 1, error_exponent, MPFR_RNDN);
            mpfr_sub(t1, v, t3, MPFR_RNDD);
            mpfr_add(t2, v, t3, MPFR_RNDU);
            if (mpfr_get_d(t1, MPFR_RNDN) != mpfr_get_d(t2, MPFR_RNDN)) {
                return false;
            }
        }
        out = mpfr_get_d(v, MPFR_RNDN);
        return true;
    }

    // The steps' bound: log2 of 8n + 2, rounded up, less the precision.
    long stepped_error() const { return (64 - __builtin_clzll(8 * steps + 1)) - bits; }

    // sin and cos of a nonzero x below 2^-24 from the start of their series; s and c hold
    // them after, and the run is over. sin x = x - x^3/6 within |x|^5/120 < 2^-102.9 |x|
    // (alternating, decreasing terms); x^3 is exact at 127 bits (72 bits), x^3/6 its product
    // with 1/6 rounded (two roundings of a term below 2^-50 |x|), the difference rounded once:
    // below 2^-126 |x| in all. So within 2^-102.8 |x|, which is 2^-102.7 |sin x|, below
    // 2^(E - 102) for the computed value's exponent E. cos x = 1 - x^2/2 within
    // x^4/24 < 2^-100.5, x^2/2 exact, one rounding: below 2^-100.
    void start_tiny(double x, long& sin_error, long& cos_error) {
        running = false;
        mpfr_set_d(arg, x, MPFR_RNDN);
        mpfr_sqr(t1, arg, MPFR_RNDN);
        mpfr_mul(t2, t1, arg, MPFR_RNDN);
        mpfr_mul(t2, t2, sixth, MPFR_RNDN);
        mpfr_sub(s, arg, t2, MPFR_RNDN);
        mpfr_div_2ui(t1, t1, 1, MPFR_RNDN);
        mpfr_sub(c, one, t1, MPFR_RNDN);
        sin_error = mpfr_get_exp(s) - 102;
        cos_error = -100;
    }
};

FloatSweep::FloatSweep() : state_(new State) {}
FloatSweep::~FloatSweep() {
    delete state_;
}

SinCos FloatSweep::at(std::uint32_t pattern) {
    State& st = *state_;
    const double x = widened(pattern);
    ++judged_;
    SinCos out{};
    if (!std::isfinite(x) || x == 0) {
        st.running = false;
        return sin_cos(x);
    }
    long sin_error = 0, cos_error = 0;
    if (std::fabs(x) < 0x1p-24) {
        // The steps' absolute bound says nothing about a sine that small: its series does.
        st.start_tiny(x, sin_error, cos_error);
    } else {
        if (st.running && pattern == st.last + 1 && st.steps < longest_run) {
            st.step(x);
        } else {
            st.start(x);
        }
        st.last = pattern;
        st.last_x = x;
        sin_error = cos_error = st.stepped_error();
    }
    if (!st.decided(st.s, sin_error, out.sin) || !st.decided(st.c, cos_error, out.cos)) {
        ++undecided_;
        return sin_cos(x);
    }
    return out;
}

} // namespace judge
