// Batch: per-car parameters, key events and controls as arrays, the observations an (n, fields)
// array that every step rewrites in place.
#include "batch.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/numpy.h>

#include "arguments.h"
#include "car.h"
#include "columns.h"
#include "sim/state_fields.h"

namespace py = pybind11;

namespace rollvex::binding {

namespace {

struct PyBatch {
    Batch batch;
    py::array_t<double> observations; // (n, fields), rewritten by every step
    // Inputs that do not come as arrays the step can read where they are, converted here:
    // kept between steps, so that such a step allocates nothing after the first.
    std::vector<std::int64_t> keys;
    std::vector<float> controls[control_kinds];
    // True while a step runs without the interpreter lock (set and read only with it held):
    // the cars and the kept inputs are then the workers'.
    bool stepping = false;
};

// Refuses to touch the cars while another Python thread's step has them.
void check_not_stepping(const PyBatch& b) {
    if (b.stepping) {
        throw std::runtime_error("the batch is being stepped by another thread");
    }
}

// Marks the batch as stepping for the life of the value.
struct Stepping {
    explicit Stepping(PyBatch& b) : batch(b) {
        check_not_stepping(b);
        b.stepping = true;
    }
    Stepping(const Stepping&) = delete;
    Stepping& operator=(const Stepping&) = delete;
    ~Stepping() { batch.stepping = false; }
    PyBatch& batch;
};

// A per-car argument: one value for every car, or an array of n.
py::array per_car(const py::handle& value, std::size_t n, const std::string& what) {
    py::array a = py::module_::import("numpy").attr("asarray")(value);
    if (a.ndim() == 0) {
        return a;
    }
    if (a.ndim() != 1 || static_cast<std::size_t>(a.shape(0)) != n) {
        const std::string shape = py::str(a.attr("shape")).cast<std::string>();
        throw py::value_error(what + " must be one value or an array of " + std::to_string(n) +
                              " (one per car), not of shape " + shape);
    }
    return a;
}

std::string car_place(std::size_t i, const py::array& a) {
    return a.ndim() == 0 ? std::string() : " (car " + std::to_string(i) + ")";
}

std::vector<CarType> car_types(std::size_t n, const py::object& file, const py::dict& parameters) {
    const CarType base = make_car_type(file, py::dict());
    std::vector<CarType> types(n, base);
    for (const auto& item : parameters) {
        const std::string key = py::str(item.first).cast<std::string>();
        const py::array a = per_car(item.second, n, key);
        const char kind = a.dtype().kind();
        if (kind != 'i' && kind != 'u' && kind != 'f') {
            throw py::type_error(
                key + ": not a number (" +
                (kind == 'b' ? std::string("a boolean") : py::str(a.dtype()).cast<std::string>()) +
                ")");
        }
        const bool whole = kind != 'f';
        const py::array_t<double> real = a.attr("astype")("float64");
        const py::array_t<std::int64_t> integer =
            whole ? py::array_t<std::int64_t>(a.attr("astype")("int64"))
                  : py::array_t<std::int64_t>();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = a.ndim() == 0 ? 0 : i;
            std::string message;
            const bool ok = whole ? set_car_value(types[i], key, integer.data()[at], message)
                                  : set_car_value(types[i], key, real.data()[at], message);
            if (!ok) {
                throw py::value_error(message + car_place(i, a));
            }
        }
    }
    return types;
}

// Bytes the step writes (the observations): an input that shares one of them, such as a view
// of the observations in another order, is read before the step instead of where it is.
struct Written {
    const char* begin;
    const char* end;
};

// A 1-D array of n values of type T, in any layout (a column of a 2-D array too), that shares
// no byte with `written`: its first value and the bytes from one value to the next.
template <typename T>
bool array_of(const py::handle& value, std::size_t n, const Written& written, const char*& data,
              py::ssize_t& stride) {
    if (!py::array_t<T>::check_(value)) {
        return false;
    }
    const py::array a = py::reinterpret_borrow<py::array>(value);
    if (a.ndim() != 1 || static_cast<std::size_t>(a.shape(0)) != n) {
        return false;
    }
    data = static_cast<const char*>(a.data());
    stride = a.strides(0);
    const py::ssize_t span = static_cast<py::ssize_t>(n - 1) * stride;
    const char* const low = span < 0 ? data + span : data;
    const char* const high = (span < 0 ? data : data + span) + sizeof(T);
    return high <= written.begin || written.end <= low;
}

// Whether taken(value) holds for each of the n values of type T at data (stride bytes apart),
// read where they are: the step reads them there again, each once, and checks them again as
// it applies them (batch.h). For values side by side, one pass without branches that the
// compiler lays out for the vector units.
template <typename T, typename Taken>
bool all_taken(const char* data, py::ssize_t stride, std::size_t n, Taken taken) {
    unsigned refused = 0;
    if (stride == static_cast<py::ssize_t>(sizeof(T)) &&
        reinterpret_cast<std::uintptr_t>(data) % alignof(T) == 0) {
        const T* values = reinterpret_cast<const T*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            refused |= static_cast<unsigned>(!taken(values[i]));
        }
        return refused == 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        T v;
        std::memcpy(&v, data + static_cast<py::ssize_t>(i) * stride, sizeof v);
        refused |= static_cast<unsigned>(!taken(v));
    }
    return refused == 0;
}

// Whether a float32 or float64 array of n values (in any layout) holds only values the control
// takes (a NaN fails both comparisons); if so, `out` names it for the step. control_value_ok's
// checks with the switch decided once and the bounds in locals: called per value, it leaves
// one of the loops unvectorised (1.5 µs of a 4096-car step on 15 workers).
bool control_array(const ControlInfo& info, const py::handle& value, std::size_t n,
                   const Written& written, BatchControl& out) {
    const float low = info.low;
    const float high = info.high;
    const auto in_range = [low, high](float v) { return (v >= low) & (v <= high); };
    const auto zero_or_one = [](float v) { return (v == 0.0f) | (v == 1.0f); };
    const char* data = nullptr;
    py::ssize_t stride = 0;
    if (array_of<float>(value, n, written, data, stride)) {
        out = BatchControl{data, stride, false};
        return info.switch_only ? all_taken<float>(data, stride, n, zero_or_one)
                                : all_taken<float>(data, stride, n, in_range);
    }
    if (array_of<double>(value, n, written, data, stride)) {
        out = BatchControl{data, stride, true};
        const auto as_float = [](auto taken) {
            return [taken](double v) { return taken(static_cast<float>(v)); };
        };
        return info.switch_only ? all_taken<double>(data, stride, n, as_float(zero_or_one))
                                : all_taken<double>(data, stride, n, as_float(in_range));
    }
    return false;
}

// A control's values as floats, one per car, each checked against the control's range, with
// the first refused value named in the error. Written to `out`.
void checked_control_values(const ControlInfo& info, const py::handle& value, std::size_t n,
                            std::vector<float>& out) {
    const py::array a = per_car(value, n, info.name.data());
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u' && kind != 'f' && kind != 'b') {
        throw py::type_error(std::string(info.name) + " must be numbers, not " +
                             py::str(a.dtype()).cast<std::string>());
    }
    const py::array_t<double> given = a.attr("astype")("float64");
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = given.data()[a.ndim() == 0 ? 0 : i];
        out[i] = static_cast<float>(v);
        const std::string fault = control_value_fault(info.control, v);
        if (!fault.empty()) {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", v);
            throw py::value_error(std::string(info.name) + " " + text + fault + car_place(i, a));
        }
    }
}

// The values the step reads for a control: a float32 or float64 array where it is, once
// checked; anything else (one value, other types, a refused value for its message) converted
// and checked into `kept` by checked_control_values.
BatchControl control_values(const ControlInfo& info, const py::handle& value, std::size_t n,
                            const Written& written, std::vector<float>& kept) {
    BatchControl in;
    if (!control_array(info, value, n, written, in)) {
        checked_control_values(info, value, n, kept);
        in = BatchControl{kept.data()};
    }
    return in;
}

// Key events, one per car: a code (negative: none) or a name for every car, written to `out`.
void checked_key_events(const py::handle& keys, std::size_t n, std::vector<std::int64_t>& out) {
    if (py::isinstance<py::str>(keys)) {
        out.assign(n, static_cast<std::int64_t>(key_code(keys)));
        return;
    }
    const py::array a = per_car(keys, n, "keys");
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u') {
        throw py::type_error("keys must be key codes (integers, -1 for none) or one key name, "
                             "not " +
                             py::str(a.dtype()).cast<std::string>());
    }
    const py::array_t<std::int64_t> codes = a.attr("astype")("int64");
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = codes.data()[a.ndim() == 0 ? 0 : i];
        if (out[i] > max_batch_key) {
            throw py::value_error("key code " + std::to_string(out[i]) +
                                  " is not in 0 ... 4294967295" + car_place(i, a));
        }
    }
}

// The key codes the step reads: an int64 array where it is, once checked; anything else
// converted and checked into `kept` by checked_key_events.
BatchKeys key_events(const py::handle& keys, std::size_t n, const Written& written,
                     std::vector<std::int64_t>& kept) {
    const char* data = nullptr;
    py::ssize_t stride = 0;
    if (array_of<std::int64_t>(keys, n, written, data, stride) &&
        all_taken<std::int64_t>(data, stride, n,
                                [](std::int64_t code) { return code <= max_batch_key; })) {
        return BatchKeys{data, stride};
    }
    checked_key_events(keys, n, kept);
    return BatchKeys{kept.data()};
}

// The cars a reset names: all (None), indices, or a mask of n bools.
std::vector<std::size_t> chosen_cars(const py::object& which, std::size_t n) {
    std::vector<std::size_t> chosen;
    if (which.is_none()) {
        for (std::size_t i = 0; i < n; ++i) {
            chosen.push_back(i);
        }
        return chosen;
    }
    const py::array a = py::module_::import("numpy").attr("asarray")(which);
    if (a.dtype().kind() == 'b') {
        if (a.ndim() != 1 || static_cast<std::size_t>(a.shape(0)) != n) {
            throw py::value_error("a mask of cars must have " + std::to_string(n) + " entries");
        }
        const py::array_t<bool> mask = a;
        for (std::size_t i = 0; i < n; ++i) {
            if (mask.data()[i]) {
                chosen.push_back(i);
            }
        }
        return chosen;
    }
    if ((a.dtype().kind() != 'i' && a.dtype().kind() != 'u') || a.ndim() > 1) {
        throw py::type_error("cars are chosen by indices or a mask of bools");
    }
    const py::array_t<std::int64_t> indices = a.attr("reshape")(-1).attr("astype")("int64");
    for (py::ssize_t k = 0; k < indices.size(); ++k) {
        const std::int64_t i = indices.data()[k];
        if (i < 0 || static_cast<std::size_t>(i) >= n) {
            throw py::index_error("car " + std::to_string(i) + " is not in 0 ... " +
                                  std::to_string(n - 1));
        }
        chosen.push_back(static_cast<std::size_t>(i));
    }
    return chosen;
}

void refresh_observations(PyBatch& b) {
    const std::size_t fields = batch_observation_fields();
    double* out = b.observations.mutable_data();
    for (std::size_t i = 0; i < b.batch.size; ++i) {
        write_observation(out + i * fields, b.batch.cars[i]);
    }
}

} // namespace

void bind_batch(py::module_& m) {
    py::class_<PyBatch>(m, "Batch")
        .def(py::init([](const py::handle& count, const py::object& file, const py::object& threads,
                         bool trail, const py::kwargs& parameters) {
                 const std::size_t n = static_cast<std::size_t>(
                     whole_in(count, "the number of cars", 1, std::int64_t{1} << 24));
                 const unsigned hardware = std::thread::hardware_concurrency();
                 const unsigned workers =
                     threads.is_none()
                         ? 1
                         : static_cast<unsigned>(whole_in(threads, "threads", 0, 1024));
                 auto b = std::make_unique<PyBatch>();
                 if (!make_batch(b->batch, car_types(n, file, parameters), trail,
                                 workers == 0 ? (hardware == 0 ? 1 : hardware) : workers)) {
                     throw std::runtime_error("cannot start the batch's threads");
                 }
                 b->observations =
                     py::array_t<double>({static_cast<py::ssize_t>(n),
                                          static_cast<py::ssize_t>(batch_observation_fields())});
                 refresh_observations(*b);
                 return b;
             }),
             py::arg("n"), py::arg("car_file") = py::none(), py::kw_only(),
             py::arg("threads") = py::none(), py::arg("trail") = true)
        .def(
            "step",
            [](PyBatch& b, const py::object& keys, const py::object& ticks,
               const py::kwargs& controls) {
                const Stepping busy(b);
                const std::size_t n = b.batch.size;
                const std::uint64_t count = event_count(ticks, "the number of ticks");
                const char* const rows = reinterpret_cast<const char*>(b.observations.data());
                const Written written{rows, rows + b.observations.nbytes()};
                BatchInputs inputs;
                if (!keys.is_none()) {
                    inputs.keys = key_events(keys, n, written, b.keys);
                }
                for (const auto& item : controls) {
                    const std::string name = py::str(item.first).cast<std::string>();
                    const ControlInfo* info = find_control(name);
                    if (info == nullptr || info->name != name) {
                        throw py::type_error("unknown control '" + name +
                                             "' (the controls: " + control_names_text() + ")");
                    }
                    const std::size_t c = static_cast<std::size_t>(info->control);
                    inputs.controls[c] =
                        control_values(*info, item.second, n, written, b.controls[c]);
                }
                double* out = b.observations.mutable_data();
                {
                    py::gil_scoped_release free;
                    step_batch(b.batch, inputs, count, out);
                }
                return b.observations;
            },
            py::arg("keys") = py::none(), py::arg("ticks") = 1)
        .def(
            "reset",
            [](PyBatch& b, const py::object& which) {
                check_not_stepping(b);
                for (std::size_t i : chosen_cars(which, b.batch.size)) {
                    reset_batch_car(b.batch, i);
                    write_observation(b.observations.mutable_data() +
                                          i * batch_observation_fields(),
                                      b.batch.cars[i]);
                }
                return b.observations;
            },
            py::arg("which") = py::none())
        .def_property_readonly("observations", [](const PyBatch& b) { return b.observations; })
        .def_property_readonly("fields",
                               [](const PyBatch&) {
                                   py::tuple names(state_field_count);
                                   for (std::size_t i = 0; i < state_field_count; ++i) {
                                       names[i] = state_fields[i].name;
                                   }
                                   return names;
                               })
        .def_property_readonly("threads",
                               [](const PyBatch& b) { return pool_workers(b.batch.pool); })
        .def("__len__", [](const PyBatch& b) { return b.batch.size; })
        .def("records",
             [](const PyBatch& b) {
                 check_not_stepping(b);
                 py::array rows(row_dtype(),
                                std::vector<py::ssize_t>{static_cast<py::ssize_t>(b.batch.size)});
                 unsigned char* out = static_cast<unsigned char*>(rows.mutable_data());
                 for (std::size_t i = 0; i < b.batch.size; ++i) {
                     write_row(out + i * row_bytes(), b.batch.ticks[i], b.batch.cars[i]);
                 }
                 return rows;
             })
        .def(
            "car",
            [](const PyBatch& b, const py::handle& index) {
                check_not_stepping(b);
                const std::size_t i = static_cast<std::size_t>(
                    whole_in(index, "car", 0, static_cast<std::int64_t>(b.batch.size) - 1));
                CarRun car = start_run(b.batch.types[i]);
                car.drive->state = b.batch.cars[i];
                car.drive->ticks = b.batch.ticks[i];
                return car;
            },
            py::arg("i"));
}

} // namespace rollvex::binding
