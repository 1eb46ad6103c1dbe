// Checks of Python arguments shared by the module's functions: whole numbers in a range, with
// a TypeError for the wrong type and a ValueError for a value outside the range.
#pragma once

#include <cstdint>
#include <string>

#include <pybind11/pybind11.h>

namespace rollvex::binding {

// The Python type's name of a value, for messages.
std::string type_name(const pybind11::handle& value);

// Whether the value is a whole number (an int or a NumPy integer), a bool not counted.
bool is_whole(const pybind11::handle& value);

// The whole number as an int64; false when it does not fit 64 bits. The value must be whole.
bool whole_value(const pybind11::handle& value, std::int64_t& out);

// A whole number from low to high: "WHAT must be an int, not T" or "WHAT N is not in L ... H".
std::int64_t whole_in(const pybind11::handle& value, const std::string& what, std::int64_t low,
                      std::int64_t high);

} // namespace rollvex::binding
