// The judge of atan2 for many pairs, about ten times as cheap a pair as MPFR's own atan2: MPFR
// arithmetic at 63 bits, then at 127 where that cannot decide, evaluates the angle from a table
// of atan(k/256) and a short series, with a proven bound on the error, and rounds to double only
// where that bound decides the rounding; elsewhere, and for zeros, infinities, NaNs and results
// near the subnormal range, it asks judge::atan2.
#pragma once

#include <cstdint>

#include "tests/numerics/mpfr_judge.h"

namespace judge {

class Atan2Judge {
  public:
    Atan2Judge();
    ~Atan2Judge();
    Atan2Judge(const Atan2Judge&) = delete;
    Atan2Judge& operator=(const Atan2Judge&) = delete;

    // The correctly rounded atan2(y, x).
    double at(double y, double x);

    // Whether r is, bit for bit, the correctly rounded atan2(y, x).
    bool accepts(double y, double x, double r) { return same(r, at(y, x)); }

    // Pairs the 63-bit stage left to the 127-bit one, pairs left to MPFR's atan2 (the special
    // values among them), and all pairs judged.
    std::uint64_t widened() const { return widened_; }
    std::uint64_t undecided() const { return undecided_; }
    std::uint64_t judged() const { return judged_; }

  private:
    struct Stage;
    Stage* narrow_;
    Stage* wide_;
    std::uint64_t widened_ = 0;
    std::uint64_t undecided_ = 0;
    std::uint64_t judged_ = 0;
};

} // namespace judge
