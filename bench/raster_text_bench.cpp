// The rasterizer's text alone: the nine readouts of a driving frame drawn into an 800 x 600
// store, beside a memset and memcpy of the same store in the same run (the frame's budget is
// measured against that copy). Run by hand from a Release build: rollvex_text_bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/raster/text.h"
#include "display/raster/text_font.h"
#include "tests/readout_font.h"

namespace {

constexpr int width = 800, height = 600; // pixels

// A frame's readouts while drifting, at their panel rectangles.
const char* const readouts[9] = {
    "scale 20.0 pixels/m <PGUP,PGDN>", "alpha front 56.021718 deg", "alpha rear  10.556361 deg",
    "f.lat front -7350.00 N",          "f.lat rear  -7041.78 N",    "force.x      8534.12 N",
    "force.y lat -11785.34 N",         "torque       -308.22 Nm",   "ang.vel.       -0.65 rad/s"};

void BM_NineReadouts(benchmark::State& state) {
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
BENCHMARK(BM_NineReadouts);

void BM_StoreClearAndCopy(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(std::uint32_t);
    std::vector<std::uint32_t> store(bytes / sizeof(std::uint32_t));
    std::vector<std::uint32_t> copy(store.size());
    for (auto _ : state) {
        std::memset(store.data(), 0xFF, bytes);
        std::memcpy(copy.data(), store.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreClearAndCopy);

} // namespace
