// One car as the module holds it: the public API's drive (the state and its tick count), made
// from the built-in car, a car file and keyword parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <pybind11/pybind11.h>

#include "api/rollvex.h"

namespace rollvex::binding {

struct CarRun {
    std::unique_ptr<Drive> drive; // the state and the ticks since the car was made (a large
                                  // record with its trail, kept on the heap)
    bool recording = false;       // every call kept in log, for script()
    std::vector<Command> log;     // runs of the same key or of ticks joined into one command
};

// Appends a command that has been applied to the log, when recording.
void record(CarRun& car, const Command& command);

// A fresh run from start-up with the car type.
CarRun start_run(const CarType& type);

// The built-in car, then the file's parameters (a str or os.PathLike, or None), then the
// keyword parameters; a fault is a ValueError with the car file's message, a wrong type a
// TypeError.
CarType make_car_type(const pybind11::object& file, const pybind11::dict& parameters);

// A key given by name (any case) or code: a str or an int in 0 ... 2^32-1.
std::uint32_t key_code(const pybind11::handle& key);

// A count of key events or ticks: a whole number from 0 to the scripts' limit.
std::uint64_t event_count(const pybind11::handle& count, const char* what);

void bind_car(pybind11::module_& m);

} // namespace rollvex::binding
