// Many independent cars stepped together: per car its own type, key events and directly set
// controls, the steps split between worker threads. Each car computes exactly what it would
// stepped alone, whatever the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/direct_controls.h"
#include "drive/worker_pool.h"
#include "sim/state.h"

namespace rollvex {

// One step's inputs: per car a value in each array given (a null array leaves that input out),
// `stride` bytes from one car's value to the next. The arrays may be memory that another thread
// writes while the step runs (a Python array with the interpreter lock released): each value is
// read once, and a car takes it only if it passes its check there (a key code in 0 ...
// max_batch_key, a control's value control_value_ok), so a value changed after the caller's
// check is taken whole or left out, never applied out of range. The caller checks the values
// before the step to report a bad one.
struct BatchKeys {
    const void* codes = nullptr; // int64 codes, a key event first; a negative code: none
    std::ptrdiff_t stride = sizeof(std::int64_t);
};
struct BatchControl {
    const void* values = nullptr; // floats, or doubles rounded to floats as they are read
    std::ptrdiff_t stride = sizeof(float);
    bool doubles = false;
};
struct BatchInputs {
    BatchKeys keys;
    BatchControl controls[control_kinds]; // then each control set, indexed by Control
};

// Key codes are 32 bits.
constexpr std::int64_t max_batch_key = 0xFFFFFFFFLL;

// How a batch steps its whole groups of lanes::width cars: in lanes where that is faster on
// this processor, or always one way (the two give the same bits; the tests run both).
enum class BatchStepping { fastest, lanes, alone };

struct Batch {
    std::size_t size = 0;
    std::unique_ptr<AppState[]> cars;
    std::vector<CarType> types;       // each car's type, for a reset
    std::vector<std::uint64_t> ticks; // ticks since each car's start or reset
    bool trail = true;                // false: the step leaves the trail empty (a little faster)
    BatchStepping stepping = BatchStepping::fastest;
    WorkerPool pool;
};

// size cars, each from start-up with its type (types holds one per car), stepped by `threads`
// workers (at least 1). False when the memory or the threads cannot be had.
bool make_batch(Batch& batch, const std::vector<CarType>& types, bool trail, unsigned threads);

// Car i back to start-up with its type, its tick count 0.
void reset_batch_car(Batch& batch, std::size_t i);

// Every car: its key event, then its controls, then `ticks` ticks; then, when observations is
// not null, its row of batch_observation_fields() doubles written there (car after car).
void step_batch(Batch& batch, const BatchInputs& inputs, std::uint64_t ticks, double* observations);

// The observation of a car: the state's table of fields as doubles, in the table's order (a
// float, a bool as 0 or 1 and the trail count are all exact in a double).
constexpr std::size_t observation_fields = 24;
std::size_t batch_observation_fields();
void write_observation(double* out, const AppState& state);

} // namespace rollvex
