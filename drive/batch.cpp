// The batch's cars in one array, each worker stepping a contiguous run of them, in groups of
// lanes where the run has whole groups.
#include "drive/batch.h"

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

void step_cars(void* context, std::size_t begin, std::size_t end) {
    const StepJob& job = *static_cast<const StepJob*>(context);
    Batch& batch = *job.batch;
    const BatchInputs& in = *job.inputs;
    const std::size_t fields = batch_observation_fields();
    constexpr auto width = static_cast<std::size_t>(lanes::width);
    static const bool in_lanes = lanes_step_faster();
    // A group of cars at a time, each step of a group while its states are still in the cache:
    // a whole group in lanes where that is faster, a shorter rest one car after another.
    for (std::size_t first = begin; first < end; first += width) {
        const std::size_t last = end - first < width ? end : first + width;
        for (std::size_t i = first; i < last; ++i) {
            AppState& car = batch.cars[i];
            if (in.keys != nullptr && in.keys[i] >= 0) {
                handle_key(car, static_cast<std::uint32_t>(in.keys[i])); // Esc ends nothing here
            }
            for (std::size_t c = 0; c < control_kinds; ++c) {
                if (in.controls[c] != nullptr) {
                    set_control(car, static_cast<Control>(c), in.controls[c][i]);
                }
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
    return state_field_count;
}

namespace {

// Where each field of the table lies in a state (a byte offset, found once through the
// table's accessors) and its column in a row, in one list per kind: a row is then written by
// four plain loops, with no call and no branch per field.
struct FieldMove {
    std::uint32_t from;   // byte offset in AppState
    std::uint32_t column; // in the row
};

struct ObservationPlan {
    std::vector<FieldMove> singles, doubles, flags, counts;
};

ObservationPlan observation_plan() {
    static AppState probe; // only its addresses are used
    const char* base = reinterpret_cast<const char*>(&probe);
    ObservationPlan plan;
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        const void* at = nullptr;
        std::vector<FieldMove>* list = nullptr;
        switch (f.kind) {
        case FieldKind::single:
            at = f.single(probe);
            list = &plan.singles;
            break;
        case FieldKind::double_precision:
            at = f.double_precision(probe);
            list = &plan.doubles;
            break;
        case FieldKind::flag:
            at = f.flag(probe);
            list = &plan.flags;
            break;
        case FieldKind::count:
            at = f.count(probe);
            list = &plan.counts;
            break;
        }
        list->push_back({static_cast<std::uint32_t>(static_cast<const char*>(at) - base),
                         static_cast<std::uint32_t>(i)});
    }
    return plan;
}

// Copies each listed field of type T at base to its column of out as a double. The list's
// bounds are taken into locals: a byte copy into out could otherwise alias the vector's own
// pointers, which the compiler would then load again after every field.
template <typename T>
void move_fields(const std::vector<FieldMove>& list, const char* base, double* out) {
    const FieldMove* const move = list.data();
    const std::size_t count = list.size();
    for (std::size_t k = 0; k < count; ++k) {
        T v;
        std::memcpy(&v, base + move[k].from, sizeof v);
        out[move[k].column] = static_cast<double>(v);
    }
}

} // namespace

void write_observation(double* out, const AppState& state) {
    static const ObservationPlan plan = observation_plan();
    const char* base = reinterpret_cast<const char*>(&state);
    move_fields<float>(plan.singles, base, out);
    move_fields<double>(plan.doubles, base, out);
    move_fields<bool>(plan.flags, base, out); // a bool as 0 or 1
    move_fields<std::size_t>(plan.counts, base, out);
}

} // namespace rollvex
