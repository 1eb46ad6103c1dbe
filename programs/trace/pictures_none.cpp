// The trace tool's pictures in a build without the PNG library, the font loader or a way to
// start an encoder (the Windows build): every request is refused with the reason.
#include <cstdio>

#include "programs/trace/pictures.h"

namespace rollvex {

int run_pictures(const TraceOptions&, const std::vector<Command>&, const CarType&) {
    std::fprintf(stderr, "rollvex-trace: --png and --video are not supported by this build\n");
    return 2;
}

} // namespace rollvex
