// The Car class: key events, ticks, the state as records, snapshots and frames.
#include "car.h"

#include <limits>
#include <string>

#include <pybind11/numpy.h>

#include "arguments.h"
#include "columns.h"
#include "controls/keys.h"
#include "frame.h"
#include "sim/tick.h"
#include "tools/trace/car_file.h"
#include "tools/trace/script.h"

namespace py = pybind11;

namespace rollvex_py {

namespace {

// Above this many ticks a call lets other Python threads run while it steps.
constexpr std::uint64_t ticks_without_gil = 1000;

void set_parameter(CarType& type, const std::string& key, const py::handle& value) {
    std::string message;
    bool ok = false;
    if (is_whole(value)) {
        std::int64_t v = 0;
        if (!whole_value(value, v)) {
            throw py::value_error(key + ": " + py::repr(value).cast<std::string>() +
                                  " does not fit 64 bits");
        }
        ok = set_car_parameter(type, key, v, message);
    } else if (PyFloat_Check(value.ptr()) ||
               py::isinstance(value, py::module_::import("numpy").attr("floating"))) {
        ok = set_car_parameter(type, key, value.cast<double>(), message);
    } else {
        const bool flag = PyBool_Check(value.ptr()) ||
                          py::isinstance(value, py::module_::import("numpy").attr("bool_"));
        throw py::type_error(key + ": not a number (" + (flag ? "a boolean" : type_name(value)) +
                             ")");
    }
    if (!ok) {
        throw py::value_error(message);
    }
}

} // namespace

CarRun start_run(const CarType& type) {
    CarRun run;
    run.state.reset(new AppState()); // zeroed as at process start
    init_state(*run.state);
    run.state->car_type = type; // car.type already points at it
    return run;
}

void copy_state(const AppState& from, AppState& to) {
    to.car_type = from.car_type;
    to.car = from.car;
    to.car.type = &to.car_type;
    to.front_slip = from.front_slip;
    to.rear_slip = from.rear_slip;
    to.scale = from.scale;
    to.show_axle_lines = from.show_axle_lines;
    to.trail = from.trail;
    to.report = from.report;
}

CarType make_car_type(const py::object& file, const py::dict& parameters) {
    CarType type;
    load_default_car_type(type);
    if (!file.is_none()) {
        const py::object path = py::module_::import("os").attr("fspath")(file);
        if (!py::isinstance<py::str>(path)) {
            throw py::type_error("the car file's name must be a str or a path, not bytes");
        }
        std::string message;
        if (!load_car_file(path.cast<std::string>(), type, message)) {
            throw py::value_error(message);
        }
    }
    for (const auto& item : parameters) {
        set_parameter(type, py::str(item.first).cast<std::string>(), item.second);
    }
    return type;
}

std::uint32_t key_code(const py::handle& key) {
    if (py::isinstance<py::str>(key)) {
        std::uint32_t code = 0;
        std::string message;
        if (!parse_key(key.cast<std::string>(), code, message)) {
            throw py::value_error(message);
        }
        return code;
    }
    if (!is_whole(key)) {
        throw py::type_error("a key is a name (str) or a code (int), not " + type_name(key));
    }
    return static_cast<std::uint32_t>(whole_in(key, "key code", 0, 0xFFFFFFFF));
}

std::uint64_t event_count(const py::handle& count, const char* what) {
    return static_cast<std::uint64_t>(
        whole_in(count, what, 0, static_cast<std::int64_t>(max_count)));
}

void bind_car(py::module_& m) {
    // A copy of a car's state and tick count, for restore().
    struct Snapshot {
        CarRun run;
    };
    py::class_<Snapshot>(m, "Snapshot", "A car's whole state at one moment, for Car.restore().");

    py::class_<CarRun>(m, "Car")
        .def(py::init([](const py::object& file, const py::kwargs& parameters) {
                 return start_run(make_car_type(file, parameters));
             }),
             py::arg("car_file") = py::none())
        .def(
            "key",
            [](CarRun& car, const py::handle& key, const py::handle& count) {
                const std::uint32_t code = key_code(key);
                bool quit = false;
                for (std::uint64_t i = event_count(count, "count"); i > 0; --i) {
                    quit = handle_key(*car.state, code) || quit;
                }
                return quit;
            },
            py::arg("key"), py::arg("count") = 1)
        .def(
            "tap",
            [](CarRun& car, const py::handle& key, const py::handle& count) {
                const std::uint32_t code = key_code(key);
                bool quit = false;
                for (std::uint64_t i = event_count(count, "count"); i > 0; --i) {
                    quit = handle_key(*car.state, code) || quit;
                    quit = handle_key(*car.state, code) || quit;
                }
                return quit;
            },
            py::arg("key"), py::arg("count") = 1)
        .def(
            "tick",
            [](CarRun& car, const py::handle& count) {
                const std::uint64_t n = event_count(count, "the number of ticks");
                if (n < ticks_without_gil) {
                    for (std::uint64_t i = 0; i < n; ++i) {
                        tick(*car.state);
                    }
                } else {
                    py::gil_scoped_release free;
                    for (std::uint64_t i = 0; i < n; ++i) {
                        tick(*car.state);
                    }
                }
                car.ticks += n;
            },
            py::arg("n") = 1)
        .def_property_readonly("ticks", [](const CarRun& car) { return car.ticks; })
        .def("state",
             [](const CarRun& car) {
                 py::array record(row_dtype(), std::vector<py::ssize_t>{});
                 write_row(static_cast<unsigned char*>(record.mutable_data()), car.ticks,
                           *car.state);
                 return py::object(record[py::tuple()]); // the accessor alone would outlive it
             })
        .def("report",
             [](const CarRun& car) {
                 py::array record(report_dtype(), std::vector<py::ssize_t>{});
                 write_report(static_cast<unsigned char*>(record.mutable_data()), *car.state);
                 return py::object(record[py::tuple()]); // the accessor alone would outlive it
             })
        .def("snapshot",
             [](const CarRun& car) {
                 Snapshot snapshot{start_run(car.state->car_type)};
                 copy_state(*car.state, *snapshot.run.state);
                 snapshot.run.ticks = car.ticks;
                 return snapshot;
             })
        .def(
            "restore",
            [](CarRun& car, const Snapshot& snapshot) {
                copy_state(*snapshot.run.state, *car.state);
                car.ticks = snapshot.run.ticks;
            },
            py::arg("snapshot"))
        .def(
            "frame",
            [](const CarRun& car, const py::handle& width, const py::handle& height) {
                return frame_array(*car.state, frame_side(width, "width"),
                                   frame_side(height, "height"));
            },
            py::arg("width") = 800, py::arg("height") = 600)
        .def_property_readonly("car_type", [](const CarRun& car) {
            py::dict type;
            for (std::size_t i = 0; i < car_file_key_count; ++i) {
                type[car_file_keys[i].name] =
                    static_cast<double>(car.state->car_type.*(car_file_keys[i].field));
            }
            return type;
        });
}

} // namespace rollvex_py
