// Timing of the physics step and the tick, and of the four sines and cosines and two atan2 that
// every moving step calls: the step should cost little more than those calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "sim/physics.h"
#include "sim/tick.h"

namespace {

// A car cornering at full throttle with the wheels turned by 0.1 rad: it settles on a circle at
// 19.8 m/s forward and 0.86 rad/s, so every step has a non-zero forward speed and takes the
// atan2 branch, and the lateral forces (12.6 kN) stay inside the clamp.
std::unique_ptr<AppState> cornering_state() {
    auto state = std::make_unique<AppState>();
    init_state(*state);
    state->car.throttle = 100.0f;
    state->car.steer_angle = 0.1f;
    for (int i = 0; i < 3000; ++i) { // 30 s of driving: onto the circle
        tick(*state);
    }
    return state;
}

// The heading is never wrapped, and after some 10^5 steps its single-precision rounding starts
// to change the motion; putting the car back on the circle this often keeps every timed step
// representative and costs one small copy per 4096 steps.
constexpr int steps_between_restores = 4096;

// Times advance(state) on the circle, putting the car back on it every so often.
template <typename Advance> void time_on_circle(benchmark::State& bench, Advance advance) {
    auto state = cornering_state();
    const Car on_circle = state->car;
    int steps = 0;
    for (auto _ : bench) {
        if (++steps == steps_between_restores) {
            steps = 0;
            state->car = on_circle;
        }
        advance(*state);
    }
    bench.counters["forward_speed"] = state->report.forward_speed;
}

void BM_StepCar(benchmark::State& bench) {
    time_on_circle(bench, [](AppState& state) {
        step_car(state, tick_seconds);
        benchmark::DoNotOptimize(state.car);
        benchmark::DoNotOptimize(state.report);
    });
}
BENCHMARK(BM_StepCar);

void BM_Tick(benchmark::State& bench) {
    time_on_circle(bench, [](AppState& state) {
        tick(state);
        benchmark::DoNotOptimize(state.car);
        benchmark::DoNotOptimize(state.trail);
    });
}
BENCHMARK(BM_Tick);

// Only the transcendental calls of one step, in double, on the arguments of the cornering car and
// with the step's dependencies: sin and cos of the heading, then the body-frame speeds formed
// from them (four products), which feed the two atan2; sin and cos of the steer angle beside.
// The world velocity turns with the heading, as on the circle, so the speeds stay as they are.
//
// Successive steps form one chain (each needs the heading the last one left), so the step is
// bound by the latency of its calls. `chained` makes the next heading wait on this step's atan2
// results, as in the model (adding their product with 0, which changes nothing); without it the
// calls of successive iterations overlap and the figure is their throughput instead.
void BM_Transcendentals(benchmark::State& bench, bool chained) {
    auto state = cornering_state();
    const double start_heading = state->car.heading;
    const double start_vx = state->car.velocity.x;
    const double start_vy = state->car.velocity.y;
    double steer = state->car.steer_angle;
    const double yaw_speed = state->car.angular_velocity; // half the wheelbase is 1 m
    const double turn = 0.0086;                           // rad per step on the circle
    const double turn_sin = std::sin(turn);
    const double turn_cos = std::cos(turn);
    double heading = start_heading;
    double vx = start_vx;
    double vy = start_vy;
    int steps = 0;
    for (auto _ : bench) {
        if (++steps == steps_between_restores) {
            steps = 0;
            heading = start_heading;
            vx = start_vx;
            vy = start_vy;
        }
        benchmark::DoNotOptimize(steer); // as if it could change: no hoisting of its sin and cos
        const double s = std::sin(heading);
        const double k = std::cos(heading);
        const double u = vx * s + vy * k;
        const double w = vx * k - vy * s;
        double steer_sin = std::sin(steer);
        double steer_cos = std::cos(steer);
        double yaw = std::atan2(yaw_speed, u);
        double slip = std::atan2(w, u);
        benchmark::DoNotOptimize(steer_sin);
        benchmark::DoNotOptimize(steer_cos);
        benchmark::DoNotOptimize(yaw);
        benchmark::DoNotOptimize(slip);
        heading += turn;
        if (chained) {
            heading += (yaw + slip + steer_sin + steer_cos) * 0.0;
        }
        const double turned_vx = vx * turn_cos + vy * turn_sin;
        vy = vy * turn_cos - vx * turn_sin;
        vx = turned_vx;
    }
}
BENCHMARK_CAPTURE(BM_Transcendentals, chained_like_steps, true);
BENCHMARK_CAPTURE(BM_Transcendentals, independent, false);

} // namespace
