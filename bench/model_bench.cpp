// Timing of the physics step in the states of real drives, and of the sines, cosines and atan2
// that every moving step calls, from the platform's library and correctly rounded, on the
// drives' own arguments and on random ones. The ratios come at the end with their aims: each
// correctly rounded function at most 1.3 times the platform's, the step at full lock at most
// 1.3 times the straight one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/drives.h"
#include "bench/ratio_reporter.h"
#include "numerics/trig.h"
#include "sim/physics.h"
#include "sim/physics_lanes.h"
#include "sim/tick.h"

using namespace rollvex;

namespace {

// The heading is never wrapped, and after some 10^5 steps its single-precision rounding starts
// to change the motion; putting the car back every so often keeps every timed step in the
// drive's settled state and costs one small copy per 4096 steps.
constexpr int steps_between_restores = 4096;

template <typename Advance> void time_drive(benchmark::State& bench, Drive drive, Advance advance) {
    auto state = driven_state(drive);
    const Car settled = state->car;
    int steps = 0;
    for (auto _ : bench) {
        if (++steps == steps_between_restores) {
            steps = 0;
            state->car = settled;
        }
        advance(*state);
    }
    bench.counters["forward_speed"] = state->report.forward_speed;
    bench.counters["steer"] = state->car.steer_angle;
}

void BM_StepCar(benchmark::State& bench, Drive drive) {
    time_drive(bench, drive, [](AppState& state) {
        step_car(state, tick_seconds);
        benchmark::DoNotOptimize(state.car);
        benchmark::DoNotOptimize(state.report);
    });
}
BENCHMARK_CAPTURE(BM_StepCar, straight, Drive::straight)->Name("BM_StepCar/straight");
BENCHMARK_CAPTURE(BM_StepCar, steered, Drive::steered)->Name("BM_StepCar/steered");
BENCHMARK_CAPTURE(BM_StepCar, full_lock, Drive::full_lock)->Name("BM_StepCar/full_lock");
BENCHMARK_CAPTURE(BM_StepCar, drift, Drive::drift)->Name("BM_StepCar/drift");

// A group of lanes::width cars of one drive, each a few seconds further along it, so that the
// lanes hold different states; one iteration steps the whole group.
void BM_StepLanes(benchmark::State& bench, Drive drive) {
    std::vector<std::unique_ptr<AppState>> cars;
    std::vector<Car> settled;
    AppState* group[lanes::width];
    for (int j = 0; j < lanes::width; ++j) {
        cars.push_back(driven_state(drive, 3000 + 37 * j));
        settled.push_back(cars.back()->car);
        group[j] = cars.back().get();
    }
    int steps = 0;
    for (auto _ : bench) {
        if (++steps == steps_between_restores) {
            steps = 0;
            for (int j = 0; j < lanes::width; ++j) {
                cars[j]->car = settled[j];
            }
        }
        step_cars_in_lanes(group, tick_seconds);
        benchmark::DoNotOptimize(cars[0]->car);
    }
}
BENCHMARK_CAPTURE(BM_StepLanes, straight, Drive::straight)->Name("BM_StepLanes/straight");
BENCHMARK_CAPTURE(BM_StepLanes, steered, Drive::steered)->Name("BM_StepLanes/steered");
BENCHMARK_CAPTURE(BM_StepLanes, full_lock, Drive::full_lock)->Name("BM_StepLanes/full_lock");
BENCHMARK_CAPTURE(BM_StepLanes, drift, Drive::drift)->Name("BM_StepLanes/drift");

void BM_Tick(benchmark::State& bench) {
    time_drive(bench, Drive::full_lock, [](AppState& state) {
        tick(state);
        benchmark::DoNotOptimize(state.car);
        benchmark::DoNotOptimize(state.trail);
    });
}
BENCHMARK(BM_Tick)->Name("BM_Tick/full_lock");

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

// The arguments of successive steps of a drive at full lock (4096 steps from the settled
// state), as step_car forms them, or random ones of the same kinds.
constexpr std::size_t argument_count = 4096;

StepArguments full_lock_arguments() {
    StepArguments a;
    auto state = driven_state(Drive::full_lock);
    for (std::size_t i = 0; i < argument_count; ++i) {
        record_step(*state, a);
    }
    return a;
}

// Headings and steering angles uniform in +-100 rad, speeds in +-60 m/s.
StepArguments random_arguments() {
    StepArguments a;
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> angle(-100.0, 100.0);
    std::uniform_real_distribution<double> speed(-60.0, 60.0);
    for (std::size_t i = 0; i < argument_count; ++i) {
        a.heading.push_back(angle(gen));
        a.steer.push_back(angle(gen));
        a.yaw_speed.push_back(speed(gen));
        a.forward.push_back(speed(gen));
        a.lateral.push_back(speed(gen));
    }
    return a;
}

const StepArguments& arguments(bool model) {
    static const StepArguments drive = full_lock_arguments();
    static const StepArguments random = random_arguments();
    return model ? drive : random;
}

// Each call waits on the last one's result (adding it times 0 to the next argument changes
// nothing), so the figure is a call's latency, as in the step's chain.
enum class Fn { sin, cos, sincos, atan2 };
template <typename Trig> void BM_Function(benchmark::State& bench, Fn fn, bool model) {
    const StepArguments& a = arguments(model);
    std::size_t i = 0;
    double last = 0;
    for (auto _ : bench) {
        i = (i + 1) % argument_count;
        const double chain = last * 0.0;
        switch (fn) {
        case Fn::sin:
            last = Trig::sin(a.heading[i] + chain);
            break;
        case Fn::cos:
            last = Trig::cos(a.heading[i] + chain);
            break;
        case Fn::sincos: {
            const cr::SinCos sc = Trig::sincos(a.heading[i] + chain);
            last = sc.sin + sc.cos;
            break;
        }
        case Fn::atan2:
            last = Trig::atan2(a.lateral[i] + chain, a.forward[i]);
            break;
        }
        benchmark::DoNotOptimize(last);
    }
}

// The step's calls with its dependencies: one sincos of the heading, the body-frame speeds
// formed from it, which feed the two atan2, and the sincos of the steering angle beside;
// successive steps form one chain when `chained` (each heading waits on the last step's
// results, as in the model), else the calls of successive iterations overlap.
template <typename Trig> void BM_StepCalls(benchmark::State& bench, bool model, bool chained) {
    const StepArguments& a = arguments(model);
    std::size_t i = 0;
    double last = 0;
    for (auto _ : bench) {
        i = (i + 1) % argument_count;
        const double heading = a.heading[i] + (chained ? last * 0.0 : 0.0);
        const cr::SinCos turn = Trig::sincos(heading);
        const double u = a.forward[i] + (turn.sin + turn.cos) * 0.0;
        const cr::SinCos steer = Trig::sincos(a.steer[i]);
        const double yaw = Trig::atan2(a.yaw_speed[i], u);
        const double slip = Trig::atan2(a.lateral[i], u);
        last = yaw + slip + steer.sin + steer.cos;
        benchmark::DoNotOptimize(last);
    }
}

// Each case for the platform's functions and then the correctly rounded ones, side by side, so
// that a change in the machine's load between cases touches both alike.
void register_pair(const std::string& name, void (*libm)(benchmark::State&),
                   void (*correct)(benchmark::State&)) {
    benchmark::RegisterBenchmark((name + "/libm").c_str(), libm);
    benchmark::RegisterBenchmark((name + "/correct").c_str(), correct);
}

template <Fn fn, bool model, typename Trig> void function_case(benchmark::State& s) {
    BM_Function<Trig>(s, fn, model);
}
template <bool model, bool chained, typename Trig> void step_calls_case(benchmark::State& s) {
    BM_StepCalls<Trig>(s, model, chained);
}

template <bool model> void register_cases() {
    const std::string args = model ? "full_lock_drive" : "random";
    register_pair("BM_sin/" + args, function_case<Fn::sin, model, Libm>,
                  function_case<Fn::sin, model, Correct>);
    register_pair("BM_cos/" + args, function_case<Fn::cos, model, Libm>,
                  function_case<Fn::cos, model, Correct>);
    register_pair("BM_sincos/" + args, function_case<Fn::sincos, model, Libm>,
                  function_case<Fn::sincos, model, Correct>);
    register_pair("BM_atan2/" + args, function_case<Fn::atan2, model, Libm>,
                  function_case<Fn::atan2, model, Correct>);
    register_pair("BM_StepCalls/chained/" + args, step_calls_case<model, true, Libm>,
                  step_calls_case<model, true, Correct>);
    register_pair("BM_StepCalls/independent/" + args, step_calls_case<model, false, Libm>,
                  step_calls_case<model, false, Correct>);
}

// Each ".../correct" beside its ".../libm", then each step beside the straight one.
void print_ratios(const std::map<std::string, double>& times) {
    constexpr double aim = 1.3;
    const auto line = [&](const std::string& what, double ratio) {
        std::printf("%-55s %.2f  (aim <= %.1f) %s\n", what.c_str(), ratio, aim,
                    ratio <= aim ? "met" : "MISSED");
    };
    const std::string suffix = "/correct";
    for (const auto& [name, time] : times) {
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string base = name.substr(0, name.size() - suffix.size());
            const auto libm = times.find(base + "/libm");
            if (libm != times.end() && libm->second > 0) {
                line(base + " correct / libm", time / libm->second);
            }
        }
    }
    // One car-step in lanes against step_car; the batch's aim, twice NumPy's 17.3 M car-steps/s
    // on one thread, leaves about 29 ns a car-step.
    constexpr double car_step_aim_ns = 29.0;
    for (const char* drive : {"straight", "steered", "full_lock", "drift"}) {
        const auto lanes_time = times.find(std::string("BM_StepLanes/") + drive);
        const auto scalar = times.find(std::string("BM_StepCar/") + drive);
        if (lanes_time != times.end() && scalar != times.end() && scalar->second > 0) {
            const double per_car = lanes_time->second / lanes::width;
            std::printf("%-40s %6.1f ns a car-step, %.2f of step_car's %.1f ns  (aim <= %.0f ns) "
                        "%s\n",
                        (std::string("BM_StepLanes ") + drive).c_str(), per_car,
                        per_car / scalar->second, scalar->second, car_step_aim_ns,
                        per_car <= car_step_aim_ns ? "met" : "MISSED");
        }
    }
    const auto straight = times.find("BM_StepCar/straight");
    if (straight != times.end() && straight->second > 0) {
        for (const char* drive : {"steered", "full_lock", "drift"}) {
            const auto t = times.find(std::string("BM_StepCar/") + drive);
            if (t != times.end()) {
                line(std::string("BM_StepCar ") + drive + " / straight",
                     t->second / straight->second);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    register_cases<true>();
    register_cases<false>();
    return run_with_ratios(argc, argv, print_ratios);
}
