// The extension module _rollvex: the car model, its key handler, scripts and frames for
// Python, with the package rollvex around it.
#include <pybind11/pybind11.h>

#include "batch.h"
#include "car.h"
#include "columns.h"
#include "run_script.h"

namespace py = pybind11;

PYBIND11_MODULE(_rollvex, m) {
    m.doc() = "The car model stepped from Python: cars, scripts and frames.";
    rollvex::binding::bind_car(m);
    rollvex::binding::bind_run_script(m);
    rollvex::binding::bind_batch(m);
    m.attr("row_dtype") = rollvex::binding::row_dtype();
    m.attr("report_dtype") = rollvex::binding::report_dtype();
}
