// The lane sincos and atan2 alone, in the widest instruction set the processor has, on the
// arguments a group step of eight cars gives them: each lane a car of one drive at its own point
// along it (headings that grow on a turning drive, the key's steering angle, the speeds'
// atan2), and the steering angles a controller sends, uniform over the reachable range.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "bench/drives.h"
#include "numerics/trig_lanes.h"
#include "sim/physics.h"

using namespace rollvex;

namespace {

constexpr int lane_count = lanes::width;
constexpr std::size_t group_count = 1024; // successive steps; lane j of each is car j

// The arguments of the four calls, lane-major within each step's group.
StepArguments drive_arguments(Drive drive) {
    std::vector<std::unique_ptr<AppState>> cars;
    for (int j = 0; j < lane_count; ++j) {
        cars.push_back(driven_state(drive, 3000 + 37 * j));
    }
    StepArguments a;
    for (std::size_t i = 0; i < group_count; ++i) {
        for (auto& state : cars) {
            record_step(*state, a);
        }
    }
    return a;
}

// A controller's steering angles: floats uniform within the full lock of +-0.8836 rad.
std::vector<double> controller_steering() {
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<float> angle(-0.883572876f, 0.883572876f);
    std::vector<double> v(group_count * lane_count);
    for (double& x : v) {
        x = angle(gen);
    }
    return v;
}

const StepArguments& arguments(Drive drive) {
    static const StepArguments full_lock = drive_arguments(Drive::full_lock);
    static const StepArguments steered = drive_arguments(Drive::steered);
    return drive == Drive::full_lock ? full_lock : steered;
}

// Successive groups are independent, as the groups of a batch step are: the figure is the
// throughput of one call on eight lanes.
void time_sincos(benchmark::State& bench, const std::vector<double>& x) {
    const lanes::Isa isa = lanes::best_isa();
    double sin[lane_count], cos[lane_count];
    std::size_t i = 0;
    for (auto _ : bench) {
        cr::sincos_lanes(&x[i * lane_count], sin, cos, isa);
        benchmark::DoNotOptimize(sin);
        benchmark::DoNotOptimize(cos);
        i = (i + 1) % group_count;
    }
    bench.SetLabel(lanes::isa_name(isa));
}

void time_atan2(benchmark::State& bench, const std::vector<double>& y,
                const std::vector<double>& x) {
    const lanes::Isa isa = lanes::best_isa();
    double angle[lane_count];
    std::size_t i = 0;
    for (auto _ : bench) {
        cr::atan2_lanes(&y[i * lane_count], &x[i * lane_count], angle, isa);
        benchmark::DoNotOptimize(angle);
        i = (i + 1) % group_count;
    }
    bench.SetLabel(lanes::isa_name(isa));
}

void BM_LaneSinCosHeading(benchmark::State& bench, Drive drive) {
    time_sincos(bench, arguments(drive).heading);
}
void BM_LaneSinCosKeySteer(benchmark::State& bench, Drive drive) {
    time_sincos(bench, arguments(drive).steer);
}
void BM_LaneSinCosControllerSteer(benchmark::State& bench) {
    static const std::vector<double> steer = controller_steering();
    time_sincos(bench, steer);
}
void BM_LaneAtan2Yaw(benchmark::State& bench, Drive drive) {
    const StepArguments& a = arguments(drive);
    time_atan2(bench, a.yaw_speed, a.forward);
}
void BM_LaneAtan2Sideslip(benchmark::State& bench, Drive drive) {
    const StepArguments& a = arguments(drive);
    time_atan2(bench, a.lateral, a.forward);
}

BENCHMARK_CAPTURE(BM_LaneSinCosHeading, full_lock, Drive::full_lock)
    ->Name("BM_LaneSinCos/heading/full_lock");
BENCHMARK_CAPTURE(BM_LaneSinCosHeading, steered, Drive::steered)
    ->Name("BM_LaneSinCos/heading/steered");
BENCHMARK_CAPTURE(BM_LaneSinCosKeySteer, full_lock, Drive::full_lock)
    ->Name("BM_LaneSinCos/key_steer/full_lock");
BENCHMARK(BM_LaneSinCosControllerSteer)->Name("BM_LaneSinCos/controller_steer");
BENCHMARK_CAPTURE(BM_LaneAtan2Yaw, full_lock, Drive::full_lock)->Name("BM_LaneAtan2/yaw/full_lock");
BENCHMARK_CAPTURE(BM_LaneAtan2Sideslip, full_lock, Drive::full_lock)
    ->Name("BM_LaneAtan2/sideslip/full_lock");
BENCHMARK_CAPTURE(BM_LaneAtan2Sideslip, steered, Drive::steered)
    ->Name("BM_LaneAtan2/sideslip/steered");

} // namespace
