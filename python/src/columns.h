// The columns of a drive as binary records: the trace's CSV columns, each at the precision the
// state keeps it, packed one after the other in a NumPy structured dtype.
#pragma once

#include <cstddef>
#include <cstdint>

#include <pybind11/numpy.h>

#include "sim/state.h"

namespace rollvex::binding {

// The record of one row: tick (uint64), time (float64, tick / 100 correctly rounded), then
// every field of the state's table (float32, float64, bool, uint64).
pybind11::dtype row_dtype();

// The record of the last step's report alone: the fields the step computes.
pybind11::dtype report_dtype();

// Bytes of one row record.
std::size_t row_bytes();

// One row into out (row_bytes() bytes).
void write_row(unsigned char* out, std::uint64_t tick, const AppState& state);

// The report record into out (report_dtype().itemsize() bytes).
void write_report(unsigned char* out, const AppState& state);

} // namespace rollvex::binding
