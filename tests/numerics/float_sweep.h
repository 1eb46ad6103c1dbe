// The judge of sin and cos over runs of consecutive single-precision values, about ten times
// as cheap a value as MPFR's own sin_cos: MPFR arithmetic at 127 bits steps both values from
// one float to the next by the angle-addition formulas, with a proven bound on the error, and
// rounds to double only where that bound decides the rounding. Below 2^-24 the first two terms
// of each series, also in MPFR arithmetic, take the steps' place. Where neither decides, and
// for zeros, infinities and NaNs, it asks judge::sin_cos.
#pragma once

#include <cstdint>

#include "tests/numerics/mpfr_judge.h"

namespace judge {

class FloatSweep {
  public:
    FloatSweep();
    ~FloatSweep();
    FloatSweep(const FloatSweep&) = delete;
    FloatSweep& operator=(const FloatSweep&) = delete;

    // The correctly rounded sin and cos of the float with these bits, widened to double.
    // Cheapest when each call's pattern is the last one's plus one; any order is correct.
    SinCos at(std::uint32_t bits);

    // Whether sin and cos are, bit for bit, the correctly rounded values at the float.
    bool accepts(std::uint32_t bits, double sin, double cos) {
        const SinCos want = at(bits);
        return same(sin, want.sin) && same(cos, want.cos);
    }

    // How many stepped values could not decide their rounding, and how many were judged in
    // all.
    std::uint64_t undecided() const { return undecided_; }
    std::uint64_t judged() const { return judged_; }

  private:
    struct State;
    State* state_;
    std::uint64_t undecided_ = 0;
    std::uint64_t judged_ = 0;
};

} // namespace judge
