// A trace script run in the module, its rows kept as records instead of printed.
#pragma once

#include <pybind11/pybind11.h>

namespace rollvex::binding {

void bind_run_script(pybind11::module_& m);

} // namespace rollvex::binding
