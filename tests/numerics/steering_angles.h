// Every steering angle the keys reach within 2 pi of the centre: each press adds or takes pi/32
// in double to the stored single value, so the values are k pi/32 to within the roundings (a
// press and its opposite leave about 2^-22, not 0). For the tests and the benchmarks.
#pragma once

#include <cmath>
#include <initializer_list>
#include <set>
#include <vector>

inline std::vector<double> reachable_steering_angles() {
    constexpr double step = 3.14159265358979323846 / 32;
    std::set<float> seen{0.0f};
    std::vector<float> todo{0.0f};
    while (!todo.empty()) {
        const float a = todo.back();
        todo.pop_back();
        for (const double d : {step, -step}) {
            const float next = static_cast<float>(static_cast<double>(a) + d);
            if (std::fabs(next) <= 64 * step + 1e-3 && seen.insert(next).second) {
                todo.push_back(next);
            }
        }
    }
    return {seen.begin(), seen.end()};
}
