// The batch's cars in one array, each worker stepping a contiguous run of them.
#include "drive/batch.h"

#include <new>

#include "controls/keys.h"
#include "sim/physics.h"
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

void step_cars(void* context, std::size_t begin, std::size_t end) {
    const StepJob& job = *static_cast<const StepJob*>(context);
    Batch& batch = *job.batch;
    const BatchInputs& in = *job.inputs;
    const std::size_t fields = batch_observation_fields();
    for (std::size_t i = begin; i < end; ++i) {
        AppState& car = batch.cars[i];
        if (in.keys != nullptr && in.keys[i] >= 0) {
            handle_key(car, static_cast<std::uint32_t>(in.keys[i])); // Esc ends nothing here
        }
        for (std::size_t c = 0; c < control_kinds; ++c) {
            if (in.controls[c] != nullptr) {
                set_control(car, static_cast<Control>(c), in.controls[c][i]);
            }
        }
        for (std::uint64_t t = 0; t < job.ticks; ++t) {
            if (batch.trail) {
                tick(car);
            } else {
                step_car(car, tick_seconds);
            }
        }
        batch.ticks[i] += job.ticks;
        if (job.observations != nullptr) {
            write_observation(job.observations + i * fields, car);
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

void write_observation(double* out, const AppState& state) {
    for (std::size_t i = 0; i < state_field_count; ++i) {
        const StateField& f = state_fields[i];
        switch (f.kind) {
        case FieldKind::single:
            out[i] = static_cast<double>(single_value(f, state));
            break;
        case FieldKind::double_precision:
            out[i] = double_value(f, state);
            break;
        case FieldKind::flag:
            out[i] = flag_value(f, state) ? 1.0 : 0.0;
            break;
        case FieldKind::count:
            out[i] = static_cast<double>(count_value(f, state));
            break;
        }
    }
}

} // namespace rollvex
