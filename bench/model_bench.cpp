// Timing of the physics step and the tick, and of the sines, cosines and atan2 that every moving
// step calls, from the platform's library and correctly rounded, with the ratios printed at the
// end: the step should cost little more than those calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "numerics/trig.h"

#include "sim/physics.h"
#include "sim/tick.h"

using namespace rollvex;

namespace {

// A car cornering at full throttle with the wheels turned by 0.1 rad: it settles on a circle at
// 19.8 m/s forward and 0.86 rad/s, so every step has a non-zero forward speed and takes the
// atan2 branch, and the lateral forces (12.6 kN) stay inside the clamp.
std::unique_ptr<AppState> cornering_state() {
    auto state = std::make_unique<AppState>(make_started_state());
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
// with the step's dependencies: sin and cos of the heading (one sincos), then the body-frame
// speeds formed from them (four products), which feed the two atan2; sin and cos of the steer
// angle beside.
// The world velocity turns with the heading, as on the circle, so the speeds stay as they are.
//
// Successive steps form one chain (each needs the heading the last one left), so the step is
// bound by the latency of its calls. `chained` makes the next heading wait on this step's atan2
// results, as in the model (adding their product with 0, which changes nothing); without it the
// calls of successive iterations overlap and the figure is their throughput instead.
// The platform's functions, and the correctly rounded ones the model uses.
struct Libm {
    static double sin(double x) { return std::sin(x); }
    static double cos(double x) { return std::cos(x); }
    static double atan2(double y, double x) { return std::atan2(y, x); }
    static cr::SinCos sincos(double x) { return {std::sin(x), std::cos(x)}; }
};
struct Correct {
    static double sin(double x) { return cr::sin(x); }
    static double cos(double x) { return cr::cos(x); }
    static double atan2(double y, double x) { return cr::atan2(y, x); }
    static cr::SinCos sincos(double x) { return cr::sincos(x); }
};

template <typename Trig> void BM_Transcendentals(benchmark::State& bench, bool chained) {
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
        const cr::SinCos heading_turn = Trig::sincos(heading); // one reduction, as in the step
        const double s = heading_turn.sin;
        const double k = heading_turn.cos;
        const double u = vx * s + vy * k;
        const double w = vx * k - vy * s;
        const cr::SinCos steer_turn = Trig::sincos(steer);
        double steer_sin = steer_turn.sin;
        double steer_cos = steer_turn.cos;
        double yaw = Trig::atan2(yaw_speed, u);
        double slip = Trig::atan2(w, u);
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
void BM_Transcendentals_libm(benchmark::State& bench, bool chained) {
    BM_Transcendentals<Libm>(bench, chained);
}
void BM_Transcendentals_correct(benchmark::State& bench, bool chained) {
    BM_Transcendentals<Correct>(bench, chained);
}
BENCHMARK_CAPTURE(BM_Transcendentals_libm, chained_like_steps, true)
    ->Name("BM_Transcendentals/chained_like_steps/libm");
BENCHMARK_CAPTURE(BM_Transcendentals_correct, chained_like_steps, true)
    ->Name("BM_Transcendentals/chained_like_steps/correct");
BENCHMARK_CAPTURE(BM_Transcendentals_libm, independent, false)
    ->Name("BM_Transcendentals/independent/libm");
BENCHMARK_CAPTURE(BM_Transcendentals_correct, independent, false)
    ->Name("BM_Transcendentals/independent/correct");

// One function alone on arguments of the step's kinds, each call waiting on the last: the
// heading (26 rad, single precision) for sin and cos, the forward and yaw speeds for atan2.
template <double (*f)(double)> void BM_OfHeading(benchmark::State& bench) {
    double x = static_cast<double>(26.3f);
    for (auto _ : bench) {
        x += f(x) * 1e-300; // changes nothing but orders the calls
        benchmark::DoNotOptimize(x);
    }
}
template <typename Trig> void BM_Atan2(benchmark::State& bench) {
    double y = static_cast<double>(0.86f);
    const double x = static_cast<double>(19.8f);
    for (auto _ : bench) {
        y += Trig::atan2(y, x) * 1e-300;
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK_TEMPLATE(BM_OfHeading, Libm::sin)->Name("BM_Sin/libm");
BENCHMARK_TEMPLATE(BM_OfHeading, Correct::sin)->Name("BM_Sin/correct");
BENCHMARK_TEMPLATE(BM_OfHeading, Libm::cos)->Name("BM_Cos/libm");
BENCHMARK_TEMPLATE(BM_OfHeading, Correct::cos)->Name("BM_Cos/correct");
BENCHMARK_TEMPLATE(BM_Atan2, Libm)->Name("BM_Atan2/libm");
BENCHMARK_TEMPLATE(BM_Atan2, Correct)->Name("BM_Atan2/correct");

// Each ".../correct" beside its ".../libm".
void print_ratios(const std::map<std::string, double>& times) {
    const std::string suffix = "/correct";
    for (const auto& [name, time] : times) {
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string base = name.substr(0, name.size() - suffix.size());
            const auto libm = times.find(base + "/libm");
            if (libm != times.end() && libm->second > 0) {
                std::printf("%-45s correct / libm = %.2f\n", base.c_str(), time / libm->second);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return run_with_ratios(argc, argv, print_ratios);
}
