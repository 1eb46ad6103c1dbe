// The judge of sin and cos over runs of consecutive single-precision values, far cheaper a value
// than MPFR's own sin_cos: from MPFR's values at a run's start, a rotation in 128-bit fixed
// point steps both values from one float to the next, with a proven bound on the error, and
// they are rounded to double only where that bound decides the rounding. Below 2^-24 the first
// two terms of each series, in integers, take the steps' place. Where neither decides, and for
// zeros, infinities and NaNs, it asks judge::sin_cos.
#pragma once

#include <cstdint>

#include "tests/numerics/fixed128.h"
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

    // The last stepped float's sin and cos as held (units of 2^-124) and the bound on their
    // error the judge took, in the same units: for the test of the bound.
    struct Held {
        fixed::i128 sin;
        fixed::i128 cos;
        std::uint64_t bound;
    };
    Held held() const;

  private:
    struct State;
    State* state_;
    std::uint64_t undecided_ = 0;
    std::uint64_t judged_ = 0;
};

} // namespace judge
