// The physics step's cost with nothing but the standard library, for builds without Google
// Benchmark (the Windows one, run under Wine): nanoseconds per step_car straight and at full lock,
// the best of several rounds; then, where the correctly rounded functions exist, each of them
// beside the platform's, with the ratios. Built from older trees too, for a figure of "before".
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "controls/keys.h"
#include "sim/physics.h"
#include "sim/tick.h"

#if __has_include("numerics/trig.h")
#include "numerics/trig.h"

using namespace rollvex;

#define ROLLVEX_HAVE_CORRECT_TRIG 1
#endif

namespace {

constexpr int rounds = 7;
constexpr int steps_per_round = 2000000;
constexpr int steps_between_restores = 4096; // as in model_bench.cpp: stay on the circle

// Full throttle for 30 s, straight or at full lock (nine presses of the right key, as a
// driver's keys reach it): settled on a line or a circle.
std::unique_ptr<AppState> driven_state(bool full_lock) {
    auto state = std::make_unique<AppState>(make_started_state());
    for (int i = 0; i < 10; ++i) {
        handle_key(*state, key::up);
    }
    for (int i = 0; full_lock && i < 9; ++i) {
        handle_key(*state, key::right);
    }
    for (int i = 0; i < 3000; ++i) {
        tick(*state);
    }
    return state;
}

volatile double sink = 0; // keeps results alive

template <typename Work> double best_ns_per_call(Work work, int calls) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        work(calls);
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                .count() /
            calls;
        best = ns < best ? ns : best;
    }
    return best;
}

double time_step(bool full_lock) {
    auto state = driven_state(full_lock);
    const Car on_circle = state->car;
    return best_ns_per_call(
        [&](int n) {
            for (int i = 0; i < n; ++i) {
                if (i % steps_between_restores == 0) {
                    state->car = on_circle;
                }
                step_car(*state, tick_seconds);
            }
            sink = state->report.sideslip;
        },
        steps_per_round);
}

#ifdef ROLLVEX_HAVE_CORRECT_TRIG
// One function on the step's kind of argument, each call waiting on the last.
template <typename F> double time_chained(F f, double start) {
    volatile double opaque_start = start; // or the compiler folds the platform's calls away
    return best_ns_per_call(
        [&](int n) {
            double x = opaque_start;
            for (int i = 0; i < n; ++i) {
                x += f(x) * 1e-300; // changes nothing but orders the calls
            }
            sink = x;
        },
        steps_per_round);
}

void compare(const char* name, double platform, double correct) {
    std::printf("%-8s platform %6.1f ns   correct %6.1f ns   correct / platform = %.2f\n", name,
                platform, correct, correct / platform);
}
#endif

} // namespace

int main() {
    const double straight = time_step(false);
    const double full_lock = time_step(true);
    std::printf("step_car: %.1f ns straight, %.1f ns at full lock per step (best of %d rounds of "
                "%d): full lock / straight = %.2f\n",
                straight, full_lock, rounds, steps_per_round, full_lock / straight);
#ifdef ROLLVEX_HAVE_CORRECT_TRIG
    const double heading = static_cast<double>(26.3f);
    const double forward = static_cast<double>(19.8f);
    compare("sin", time_chained([](double x) { return std::sin(x); }, heading),
            time_chained([](double x) { return cr::sin(x); }, heading));
    compare("cos", time_chained([](double x) { return std::cos(x); }, heading),
            time_chained([](double x) { return cr::cos(x); }, heading));
    compare("sincos", time_chained([](double x) { return std::sin(x) + std::cos(x); }, heading),
            time_chained(
                [](double x) {
                    const cr::SinCos sc = cr::sincos(x);
                    return sc.sin + sc.cos;
                },
                heading));
    compare("atan2", time_chained([&](double y) { return std::atan2(y, forward); }, 0.86),
            time_chained([&](double y) { return cr::atan2(y, forward); }, 0.86));
#endif
    return 0;
}
