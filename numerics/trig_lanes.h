// Correctly rounded sincos and atan2 of a group of doubles in lanes: each lane's result is the
// scalar function's of trig.h, bit for bit, for every argument.
#pragma once

#include "numerics/lanes.h"

namespace rollvex::cr {

struct SinCosLanes {
    lanes::Doubles sin;
    lanes::Doubles cos;
};
SinCosLanes sincos(lanes::Doubles x);

lanes::Doubles atan2(lanes::Doubles y, lanes::Doubles x);

} // namespace rollvex::cr
