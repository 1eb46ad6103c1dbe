// How often each stage of the correctly rounded functions decides a call: on random doubles, on
// single-precision values, and on the model's own arguments along real drives (every steering
// angle the keys reach, the headings of long drives at full lock, steered and drifting, the
// speed pairs of their atan2 calls). Prints each rate with its aim beside it: no slow path on
// the steering angles, below one call in 10^6 everywhere else. Run by hand from a Release build.
//   rollvex_numerics_paths [--samples N] [--float-stride S] [--steps N]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/drives.h"
#include "numerics/bits.h"
#include "numerics/paths.h"
#include "sim/physics.h"
#include "tests/numerics/steering_angles.h"

using namespace rollvex;

namespace {

using cr::detail::Path;

struct Counts {
    std::uint64_t by_path[3] = {0, 0, 0};
    void add(Path p) { ++by_path[static_cast<int>(p)]; }
    std::uint64_t calls() const { return by_path[0] + by_path[1] + by_path[2]; }
};

bool all_met = true;

// aim_slow: the largest slow-path rate that meets the aim.
void print(const char* name, const Counts& c, double aim_slow) {
    const double n = static_cast<double>(c.calls());
    const double slow = static_cast<double>(c.by_path[2]) / n;
    const bool met = aim_slow == 0 ? c.by_path[2] == 0 : slow < aim_slow;
    all_met = all_met && met;
    std::printf("%-44s %11llu calls  accurate %.2e  slow %9llu = %.2e  (aim %s) %s\n", name,
                static_cast<unsigned long long>(c.calls()), static_cast<double>(c.by_path[1]) / n,
                static_cast<unsigned long long>(c.by_path[2]), slow,
                aim_slow == 0 ? "none" : "< 1e-6", met ? "met" : "MISSED");
}

void sin_and_cos(Counts& c, double x) {
    c.add(cr::detail::sin_path(x));
    c.add(cr::detail::cos_path(x));
}

// The arguments of every step of a drive, as step_car forms them.
void drive_arguments(Drive drive, long steps, Counts& headings, Counts& pairs) {
    auto state = driven_state(drive, 0);
    for (long i = 0; i < steps; ++i) {
        const Car& car = state->car;
        headings.add(cr::detail::sincos_path(static_cast<double>(car.heading)));
        const double q = state->car_type.wheelbase * 0.5 * car.angular_velocity;
        step_car(*state, tick_seconds);
        const StepReport& r = state->report;
        if (r.forward_speed != 0.0f) {
            pairs.add(cr::detail::atan2_path(q, static_cast<double>(r.forward_speed)));
            pairs.add(cr::detail::atan2_path(static_cast<double>(r.lateral_speed),
                                             static_cast<double>(r.forward_speed)));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    long samples = 10000000;
    long float_stride = 61;
    long steps = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const long v = std::strtol(argv[i + 1], nullptr, 10);
        if (name == "--samples" && v > 0) {
            samples = v;
        } else if (name == "--float-stride" && v > 0) {
            float_stride = v;
        } else if (name == "--steps" && v > 0) {
            steps = v;
        } else {
            std::fprintf(stderr, "unknown option or bad value: %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
    }

    Counts steer;
    for (const double x : reachable_steering_angles()) {
        steer.add(cr::detail::sincos_path(x));
    }
    print("sincos, every reachable steering angle", steer, 0);

    for (const Drive d : {Drive::full_lock, Drive::steered, Drive::drift, Drive::straight}) {
        Counts headings, pairs;
        drive_arguments(d, steps, headings, pairs);
        const std::string name = std::string(drive_name(d)) + " drive: ";
        print((name + "sincos of the heading").c_str(), headings, 1e-6);
        print((name + "atan2 of the speeds").c_str(), pairs, 1e-6);
    }

    std::mt19937_64 gen(1);
    Counts random_bits, moderate, floats, atan2_bits, atan2_speeds;
    std::uniform_real_distribution<double> within(-30000.0, 30000.0);
    std::uniform_real_distribution<float> speed(-60.0f, 60.0f);
    for (long i = 0; i < samples; ++i) {
        double x = cr::detail::from_bits(gen());
        sin_and_cos(random_bits, x);
        sin_and_cos(moderate, within(gen));
        atan2_bits.add(
            cr::detail::atan2_path(cr::detail::from_bits(gen()), cr::detail::from_bits(gen())));
        atan2_speeds.add(cr::detail::atan2_path(speed(gen), speed(gen)));
    }
    for (std::uint64_t b = 0; b < (std::uint64_t{1} << 32); b += float_stride) {
        const std::uint32_t bits = static_cast<std::uint32_t>(b);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        sin_and_cos(floats, f);
    }
    print("sin and cos, random bit patterns", random_bits, 1e-6);
    print("sin and cos, uniform in +-30000", moderate, 1e-6);
    char name[80];
    std::snprintf(name, sizeof name, "sin and cos, one float pattern in %ld", float_stride);
    print(name, floats, 1e-6);
    print("atan2, random bit patterns", atan2_bits, 1e-6);
    print("atan2, single-precision speeds in +-60", atan2_speeds, 1e-6);
    std::printf("%s\n", all_met ? "every aim met" : "some aims missed");
    return 0;
}
