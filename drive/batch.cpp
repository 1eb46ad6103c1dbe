// The batch's cars in one array, each worker stepping a contiguous run of them, in groups of
// lanes where the run has whole groups.
#include "drive/batch.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "controls/keys.h"
#include "numerics/lanes.h"
#include "sim/physics.h"
#include "sim/physics_lanes.h"
#include "sim/state_fields.h"
#include "sim/tick.h"

namespace rollvex {

namespace {

struct StepJob {
    Batch* batch;
    const BatchInputs* inputs;
    std::uint64_t ticks;
    double* observations;
};

// The ticks of one car, one step after another.
void tick_alone(AppState& car, std::uint64_t ticks, bool trail) {
    for (std::uint64_t t = 0; t < ticks; ++t) {
        if (trail) {
            tick(car);
        } else {
            step_car(car, tick_seconds);
        }
    }
}

// The ticks of lanes::width cars in lanes; each car's trail point as tick() appends it.
void tick_in_lanes(AppState* const* group, std::uint64_t ticks, bool trail) {
    for (std::uint64_t t = 0; t < ticks; ++t) {
        step_cars_in_lanes(group, tick_seconds);
        if (trail) {
            for (int j = 0; j < lanes::width; ++j) {
                const Car& c = group[j]->car;
                trail_append(group[j]->trail, TrailPoint{c.position.x, c.position.y});
            }
        }
    }
}

// Asks for the lines of a car that a step reads and writes: the type, the car, the switches and
// the scale at the front of the state; the trail's count and the report at its end. The states
// are 1800 bytes apart, a stride the hardware's prefetchers do not follow from one car to the
// next, so without this every car waits for its lines from the outer caches.
inline void prefetch_car(const AppState& car) {
    // The front runs up to the trail's points (136 bytes: at most four lines), the back from
    // the count to the end (64 bytes: at most two).
    const char* const front = reinterpret_cast<const char*>(&car);
    const char* const front_end = reinterpret_cast<const char*>(&car.trail.points);
    const char* const back = reinterpret_cast<const char*>(&car.trail.count);
    const char* const back_end = reinterpret_cast<const char*>(&car + 1);
    for (const char* line = front; line < front_end; line += 64) {
        __builtin_prefetch(line, 1);
    }
    __builtin_prefetch(front_end - 1, 1);
    __builtin_prefetch(back, 1);
    __builtin_prefetch(back_end - 1, 1);
}

// The value of car i in an input array, copied out of the caller's memory.
template <typename T> T value_at(const void* data, std::ptrdiff_t stride, std::size_t i) {
    T v;
    std::memcpy(&v, static_cast<const char*>(data) + static_cast<std::ptrdiff_t>(i) * stride,
                sizeof v);
    return v;
}

// The cars [first, last) (at most lanes::width) take their values of an input: copied into the
// worker's own array first, and only then checked and applied. The fence keeps the compiler
// from reading a value again from the caller's memory, which another thread may be writing,
// after its check.
void apply_keys(Batch& batch, const BatchKeys& keys, std::size_t first, std::size_t last) {
    std::int64_t codes[lanes::width];
    for (std::size_t i = first; i < last; ++i) {
        codes[i - first] = value_at<std::int64_t>(keys.codes, keys.stride, i);
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (std::size_t i = first; i < last; ++i) {
        const std::int64_t code = codes[i - first];
        if (code >= 0 && code <= max_batch_key) {
            // Esc ends nothing here.
            handle_key(batch.cars[i], static_cast<std::uint32_t>(code));
        }
    }
}

void apply_control(Batch& batch, Control control, const BatchControl& in, std::size_t first,
                   std::size_t last) {
    float values[lanes::width];
    for (std::size_t i = first; i < last; ++i) {
        values[i - first] = in.doubles
                                ? static_cast<float>(value_at<double>(in.values, in.stride, i))
                                : value_at<float>(in.values, in.stride, i);
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (std::size_t i = first; i < last; ++i) {
        const float v = values[i - first];
        if (control_value_ok(control, v)) {
            set_control(batch.cars[i], control, v);
        }
    }
}

void step_cars(void* context, std::size_t begin, std::size_t end) {
    const StepJob& job = *static_cast<const StepJob*>(context);
    Batch& batch = *job.batch;
    const BatchInputs& in = *job.inputs;
    const std::size_t fields = batch_observation_fields();
    constexpr auto width = static_cast<std::size_t>(lanes::width);
    static const bool faster = lanes_step_faster();
    const bool in_lanes = batch.stepping == BatchStepping::lanes ||
                          (batch.stepping == BatchStepping::fastest && faster);
    // A group of cars at a time, each step of a group while its states are still in the cache:
    // a whole group in lanes where that is faster, a shorter rest one car after another.
    for (std::size_t first = begin; first < end; first += width) {
        const std::size_t last = end - first < width ? end : first + width;
        // The next group's lines on their way while this group steps.
        for (std::size_t i = last; i < end && i < last + width; ++i) {
            prefetch_car(batch.cars[i]);
        }
        // Each car's key event, then its controls: a control at a time over the group, which
        // keeps every car's own order (cars do not touch each other).
        if (in.keys.codes != nullptr) {
            apply_keys(batch, in.keys, first, last);
        }
        for (std::size_t c = 0; c < control_kinds; ++c) {
            if (in.controls[c].values != nullptr) {
                apply_control(batch, static_cast<Control>(c), in.controls[c], first, last);
            }
        }
        if (in_lanes && last - first == width) {
            AppState* group[lanes::width];
            for (std::size_t j = 0; j < width; ++j) {
                group[j] = &batch.cars[first + j];
            }
            tick_in_lanes(group, job.ticks, batch.trail);
        } else {
            for (std::size_t i = first; i < last; ++i) {
                tick_alone(batch.cars[i], job.ticks, batch.trail);
            }
        }
        for (std::size_t i = first; i < last; ++i) {
            batch.ticks[i] += job.ticks;
            if (job.observations != nullptr) {
                write_observation(job.observations + i * fields, batch.cars[i]);
            }
        }
    }
}

} // namespace

bool make_batch(Batch& batch, const std::vector<CarType>& types, bool trail, unsigned threads) {
    batch.cars.reset(new (std::nothrow) AppState[types.size()]);
    if (batch.cars == nullptr) {
        return false;
    }
    batch.size = types.size();
    batch.types = types;
    batch.ticks.assign(types.size(), 0);
    batch.trail = trail;
    for (std::size_t i = 0; i < batch.size; ++i) {
        reset_batch_car(batch, i);
    }
    return start_pool(batch.pool, threads < 1 ? 1 : threads);
}

void reset_batch_car(Batch& batch, std::size_t i) {
    batch.cars[i] = make_started_state(batch.types[i]);
    batch.ticks[i] = 0;
}

void step_batch(Batch& batch, const BatchInputs& inputs, std::uint64_t ticks,
                double* observations) {
    StepJob job{&batch, &inputs, ticks, observations};
    run_on_pool(batch.pool, batch.size, step_cars, &job);
}

std::size_t batch_observation_fields() {
    return observation_fields;
}

// A row in the table's order: the state's fields where they lie side by side in memory, so
// that the row is a few wide conversions and copies instead of 24 of each. The table's order is
// checked against this by the batch's tests; the report's layout is checked beside it
// (sim/state.h).
static_assert(sizeof(Car) == 9 * sizeof(float), "the car is nine floats");

namespace {

using Floats4 = float __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

// Four floats at `from` written as four doubles at `to`.
inline void widen4(double* to, const void* from) {
    Floats4 f;
    std::memcpy(&f, from, sizeof f);
    const Doubles4 d = __builtin_convertvector(f, Doubles4);
    std::memcpy(to, &d, sizeof d);
}

} // namespace

void write_observation(double* out, const AppState& state) {
    const char* const car = reinterpret_cast<const char*>(&state.car);
    widen4(out, car);                         // position, velocity
    widen4(out + 4, car + 4 * sizeof(float)); // heading, yaw rate, steering angle, throttle
    out[8] = static_cast<double>(state.car.brake);
    // A bool converted, not chosen: the switches change at random in a batch, and a branch on
    // each would be mispredicted as often.
    out[9] = static_cast<double>(state.front_slip);
    out[10] = static_cast<double>(state.rear_slip);
    out[11] = static_cast<double>(state.scale);
    const StepReport& r = state.report;
    out[12] = static_cast<double>(r.forward_speed);
    out[13] = static_cast<double>(r.lateral_speed);
    std::memcpy(out + 14, &r.yaw_angle, 4 * sizeof(double)); // yaw angle ... rear slip
    widen4(out + 18, &r.lateral_front);                      // lateral forces, force x and y
    out[22] = r.torque;
    out[23] = static_cast<double>(state.trail.count);
}

} // namespace rollvex
