// The Batch class: many cars stepped together in C++ without the interpreter lock.
#pragma once

#include <pybind11/pybind11.h>

namespace rollvex::binding {

void bind_batch(pybind11::module_& m);

} // namespace rollvex::binding
