// Frames as RGB arrays: the state drawn as the timer event draws it and rasterized with the
// readouts' font, as the trace tool writes its PNG files.
#pragma once

#include <pybind11/numpy.h>

#include "api/rollvex.h"

namespace rollvex::binding {

// A frame's side in pixels: a whole number from 1 to the trace tool's largest.
int frame_side(const pybind11::handle& side, const char* what);

// The drive's frame at width x height as an (height, width, 3) uint8 array.
pybind11::array frame_array(const Drive& drive, int width, int height);

} // namespace rollvex::binding
