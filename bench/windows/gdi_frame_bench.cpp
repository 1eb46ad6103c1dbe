// Times one timer event's work (clear_white, tick, draw_frame) through the GDI surface on a
// memory device context at three sizes, and a memset plus memcpy of the same pixel store, and
// prints the ratio of the two per size.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/frame_sizes.h"
#include "programs/windows/back_buffer.h"
#include "programs/windows/frame.h"
#include "sim/state.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

// Enough repetitions for about a second per measurement at 800 x 600, fewer for larger sizes.
constexpr double target_seconds = 1.0;

double now_seconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

// Seconds per call of work(), measured over enough calls to last about target_seconds.
template <typename Work> double seconds_per_call(Work work) {
    work(); // warm-up: first touches of memory and GDI objects
    int calls = 1;
    for (;;) {
        const double start = now_seconds();
        for (int i = 0; i < calls; ++i) {
            work();
        }
        const double elapsed = now_seconds() - start;
        if (elapsed >= target_seconds || calls >= (1 << 24)) {
            return elapsed / calls;
        }
        calls =
            elapsed > 0.01 ? static_cast<int>(calls * target_seconds / elapsed) + 1 : calls * 10;
    }
}

} // namespace

int main() {
    std::printf("%-11s %14s %14s %12s\n", "size", "frame (us)", "copy (us)", "frame/copy");
    for (const Size& size : sizes) {
        BackBuffer buffer;
        if (!build_back_buffer(buffer, nullptr, size.width, size.height)) {
            std::printf("%dx%d: no back buffer could be built\n", size.width, size.height);
            return 1;
        }
        static AppState state;
        static DrawingSurface ops;
        start_full_picture(state);
        const double frame = seconds_per_call([&] { run_frame(state, ops, buffer); });

        // The copy: the same store filled and then copied to a second one of its size.
        const std::size_t bytes = buffer.surface.pixel_bytes;
        auto* copy = static_cast<unsigned char*>(std::malloc(bytes));
        if (copy == nullptr) {
            std::printf("%dx%d: no memory for the copy\n", size.width, size.height);
            return 1;
        }
        unsigned char* store = buffer.surface.pixels;
        const double plain = seconds_per_call([&] {
            std::memset(store, 0xFF, bytes);
            std::memcpy(copy, store, bytes);
        });
        // Keeps the copy observable, so the compiler cannot drop it.
        volatile unsigned char sink = copy[bytes / 2];
        (void)sink;
        std::free(copy);
        release_back_buffer(buffer);

        char label[24];
        std::snprintf(label, sizeof label, "%dx%d", size.width, size.height);
        std::printf("%-11s %14.1f %14.1f %12.2f\n", label, frame * 1e6, plain * 1e6, frame / plain);
    }
    return 0;
}
