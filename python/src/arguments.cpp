// Whole-number arguments through Python's index protocol, so that NumPy integers count too.
#include "arguments.h"

namespace py = pybind11;

namespace rollvex::binding {

std::string type_name(const py::handle& value) {
    return py::type::of(value).attr("__name__").cast<std::string>();
}

bool is_whole(const py::handle& value) {
    if (PyLong_CheckExact(value.ptr())) {
        return true; // a plain int, the usual case: no look-up of NumPy's bool type
    }
    return PyIndex_Check(value.ptr()) != 0 && !PyBool_Check(value.ptr()) &&
           !py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

bool whole_value(const py::handle& value, std::int64_t& out) {
    const py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!whole) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    out = static_cast<std::int64_t>(v);
    return overflow == 0;
}

std::int64_t whole_in(const py::handle& value, const std::string& what, std::int64_t low,
                      std::int64_t high) {
    if (!is_whole(value)) {
        throw py::type_error(what + " must be an int, not " + type_name(value));
    }
    std::int64_t v = 0;
    if (!whole_value(value, v) || v < low || v > high) {
        throw py::value_error(what + " " + py::repr(value).cast<std::string>() + " is not in " +
                              std::to_string(low) + " ... " + std::to_string(high));
    }
    return v;
}

} // namespace rollvex::binding
