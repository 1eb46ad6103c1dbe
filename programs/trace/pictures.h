// The trace tool's pictures: the last tick's frame as a PNG file (--png) and every tick's frame
// as a video through an encoder process (--video), drawn by the software rasterizer.
#pragma once

#include <vector>

#include "drive/script.h"
#include "programs/trace/options.h"
#include "sim/state.h"

namespace rollvex {

// Runs the checked script from start-up with the car type and writes the pictures the options
// ask for, each under its name only when complete. Everything that can be checked (the video's
// name and size, the font, the encoder, the output folders) is checked before the run. Returns
// the exit status, with a message on standard error when it is not 0: 2 for a request that
// cannot be met (a video name without a format, an odd size for H.264, a build without
// pictures), 1 when a file cannot be written, a font or the encoder is missing or the encoder
// fails.
int run_pictures(const TraceOptions& options, const std::vector<Command>& commands,
                 const CarType& car_type);

} // namespace rollvex
