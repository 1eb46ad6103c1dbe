// The rasterizer on a whole frame with every item present (full trail, slip crosses on both
// axles, axle lines, the panel with its dials, gauges, bars and nine readouts) at three sizes,
// beside a memset and memcpy of the same store in the same run, and the ratio of the two; and
// the nine readouts of a driving frame alone in an 800 x 600 store. Run by hand from a Release
// build: rollvex_raster_bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/frame_sizes.h"
#include "bench/ratio_reporter.h"
#include "display/raster/rasterize.h"
#include "display/raster/text.h"
#include "display/raster/text_font.h"
#include "drive/timer_event.h"
#include "sim/state.h"
#include "tests/readout_font.h"
#include "tests/started_state.h"

using namespace rollvex;

namespace {

// Ticks of a turn under throttle: more than the trail holds (199 points, one per tick).
constexpr int drive_ticks = 400;

// The frame after a drive in a turn with both slip switches and the axle lines on.
DrawingSurface driving_frame(int width, int height) {
    static AppState state;
    start_full_picture(state);
    DrawingSurface frame;
    for (int i = 0; i < drive_ticks; ++i) {
        run_timer_event(state, frame, width, height);
    }
    return frame;
}

std::string label(const Size& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

void BM_RasterFrame(benchmark::State& st, Size size) {
    const DrawingSurface frame = driving_frame(size.width, size.height);
    std::vector<std::uint32_t> store(static_cast<std::size_t>(size.width) * size.height);
    const PixelView view{store.data(), size.width, size.height};
    const TextFont& f = readout_font();
    for (auto _ : st) {
        rasterize(frame, view, f);
        benchmark::DoNotOptimize(store.data());
        benchmark::ClobberMemory();
    }
    st.counters["ops"] = static_cast<double>(frame.ops.size());
}

void BM_ClearAndCopy(benchmark::State& st, Size size) {
    const std::size_t words = static_cast<std::size_t>(size.width) * size.height;
    std::vector<std::uint32_t> store(words);
    std::vector<std::uint32_t> copy(words);
    for (auto _ : st) {
        std::memset(store.data(), 0xFF, words * sizeof(std::uint32_t));
        std::memcpy(copy.data(), store.data(), words * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// A frame's readouts while drifting, at their panel rectangles.
const char* const readouts[9] = {
    "scale 20.0 pixels/m <PGUP,PGDN>", "alpha front 56.021718 deg", "alpha rear  10.556361 deg",
    "f.lat front -7350.00 N",          "f.lat rear  -7041.78 N",    "force.x      8534.12 N",
    "force.y lat -11785.34 N",         "torque       -308.22 Nm",   "ang.vel.       -0.65 rad/s"};

void BM_NineReadouts(benchmark::State& state) {
    constexpr int width = 800, height = 600; // pixels
    std::vector<std::uint32_t> store(static_cast<std::size_t>(width) * height, 0xFFFFFF);
    const PixelView view{store.data(), width, height};
    for (auto _ : state) {
        for (int i = 0; i < 9; ++i) {
            raster_text(view, readout_font(), readouts[i], 10, 20 + 20 * i, 410, 210 + 10 * i);
        }
        benchmark::DoNotOptimize(store.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const Size& s : sizes) {
        benchmark::RegisterBenchmark(("raster_frame/" + label(s)).c_str(), BM_RasterFrame, s)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("clear_and_copy/" + label(s)).c_str(), BM_ClearAndCopy, s)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_NineReadouts", BM_NineReadouts);
    return run_with_ratios(argc, argv, [](const std::map<std::string, double>& times) {
        std::printf("\n%-11s %12s %12s %12s\n", "size", "frame (us)", "copy (us)", "frame/copy");
        for (const Size& s : sizes) {
            const auto frame = times.find("raster_frame/" + label(s));
            const auto copy = times.find("clear_and_copy/" + label(s));
            if (frame != times.end() && copy != times.end() && copy->second > 0) {
                std::printf("%-11s %12.1f %12.1f %12.2f\n", label(s).c_str(), frame->second,
                            copy->second, frame->second / copy->second);
            }
        }
    });
}
