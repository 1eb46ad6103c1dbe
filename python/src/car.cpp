// The Car class: key events, ticks, the state as records, snapshots and frames.
#include "car.h"

#include <limits>
#include <string>

#include <pybind11/numpy.h>

#include "arguments.h"
#include "columns.h"
#include "drive/car_file.h" // car_file_keys: the parameters' names
#include "drive/replay.h"   // the events of a key or tap command
#include "frame.h"

namespace py = pybind11;

namespace rollvex::binding {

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
        ok = set_car_value(type, key, v, message);
    } else if (PyFloat_Check(value.ptr()) ||
               py::isinstance(value, py::module_::import("numpy").attr("floating"))) {
        ok = set_car_value(type, key, value.cast<double>(), message);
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

void record(CarRun& car, const Command& command) {
    if (!car.recording || command.count == 0) {
        return;
    }
    if (!car.log.empty() && command.kind != CommandKind::set) {
        Command& last = car.log.back();
        if (last.kind == command.kind && last.key_code == command.key_code) {
            last.count += command.count;
            return;
        }
    }
    car.log.push_back(command);
}

// The log as a script, checked against the scripts' limits so that it replays.
std::string recorded_script(const CarRun& car) {
    if (!car.recording) {
        throw py::value_error("this car keeps no script: make it with Car(..., record=True)");
    }
    std::string text;
    std::uint64_t work = 0;
    for (Command c : car.log) {
        work += c.kind == CommandKind::tap ? 2 * c.count : c.count;
        // A long run is written in commands of at most max_count.
        while (c.count > max_count) {
            Command part = c;
            part.count = max_count;
            text += format_command(part);
            c.count -= max_count;
        }
        text += format_command(c);
    }
    if (work > max_total_work) {
        throw py::value_error("the drive has " + std::to_string(work) +
                              " key events and ticks, more than a script may hold (" +
                              std::to_string(max_total_work) + ")");
    }
    return text;
}

// The keyword arguments of set(), all checked before any is applied.
void set_controls(CarRun& car, const py::kwargs& values) {
    std::vector<Command> settings;
    for (const auto& item : values) {
        const std::string name = py::str(item.first).cast<std::string>();
        const ControlInfo* info = find_control(name);
        if (info == nullptr || info->name != name) {
            throw py::type_error("unknown control '" + name +
                                 "' (the controls: " + control_names_text() + ")");
        }
        if (!PyFloat_Check(item.second.ptr()) && !PyLong_Check(item.second.ptr()) &&
            !py::isinstance(item.second, py::module_::import("numpy").attr("number")) &&
            !py::isinstance(item.second, py::module_::import("numpy").attr("bool_"))) {
            throw py::type_error(name + " must be a number, not " + type_name(item.second));
        }
        const double given = item.second.cast<double>();
        const std::string fault = control_value_fault(info->control, given);
        if (!fault.empty()) {
            std::string message = name + " ";
            message += py::repr(item.second).cast<std::string>();
            message += fault;
            throw py::value_error(message);
        }
        const float value = static_cast<float>(given);
        settings.push_back(set_command(info->control, value));
    }
    for (const Command& c : settings) {
        set_drive_control(*car.drive, c.control, set_value(c));
        record(car, c);
    }
}

CarRun start_run(const CarType& type) {
    CarRun run;
    run.drive.reset(new Drive(start_drive(type)));
    return run;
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
        if (!load_car_type(path.cast<std::string>(), type, message)) {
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

namespace {

// Sends the events of a key or tap command, as the script's replay cursor gives them (a tap is
// a press and a release), and records the command. Every event is sent, Esc included; true when
// one of them was Esc.
bool send_key_command(CarRun& car, CommandKind kind, const py::handle& key,
                      const py::handle& count) {
    Command command;
    command.kind = kind;
    command.key_code = key_code(key);
    command.count = event_count(count, "count");
    const std::vector<Command> commands{command};
    Replay replay = start_replay(commands);
    Command event;
    bool quit = false;
    while (next_replay_event(replay, event)) {
        quit = send_key(*car.drive, event.key_code) || quit;
    }
    record(car, command);
    return quit;
}

} // namespace

void bind_car(py::module_& m) {
    // A copy of a car's state and tick count, for restore().
    struct Snapshot {
        CarRun run;
    };
    const py::class_<Snapshot> snapshot_class(
        m, "Snapshot", "A car's whole state at one moment, for Car.restore().");

    py::class_<CarRun>(m, "Car")
        .def(py::init([](const py::object& file, bool record, const py::kwargs& parameters) {
                 CarRun run = start_run(make_car_type(file, parameters));
                 run.recording = record;
                 return run;
             }),
             py::arg("car_file") = py::none(), py::kw_only(), py::arg("record") = false)
        .def("set", &set_controls)
        .def("script", &recorded_script)
        .def(
            "key",
            [](CarRun& car, const py::handle& key, const py::handle& count) {
                return send_key_command(car, CommandKind::key, key, count);
            },
            py::arg("key"), py::arg("count") = 1)
        .def(
            "tap",
            [](CarRun& car, const py::handle& key, const py::handle& count) {
                return send_key_command(car, CommandKind::tap, key, count);
            },
            py::arg("key"), py::arg("count") = 1)
        .def(
            "tick",
            [](CarRun& car, const py::handle& count) {
                const std::uint64_t n = event_count(count, "the number of ticks");
                if (n < ticks_without_gil) {
                    for (std::uint64_t i = 0; i < n; ++i) {
                        tick_drive(*car.drive);
                    }
                } else {
                    py::gil_scoped_release free;
                    for (std::uint64_t i = 0; i < n; ++i) {
                        tick_drive(*car.drive);
                    }
                }
                if (car.recording) {
                    Command command;
                    command.count = n;
                    record(car, command);
                }
            },
            py::arg("n") = 1)
        .def_property_readonly("ticks", [](const CarRun& car) { return car.drive->ticks; })
        .def("state",
             [](const CarRun& car) {
                 py::array record(row_dtype(), std::vector<py::ssize_t>{});
                 write_row(static_cast<unsigned char*>(record.mutable_data()), car.drive->ticks,
                           car.drive->state);
                 return py::object(record[py::tuple()]); // the accessor alone would outlive it
             })
        .def("report",
             [](const CarRun& car) {
                 py::array record(report_dtype(), std::vector<py::ssize_t>{});
                 write_report(static_cast<unsigned char*>(record.mutable_data()), car.drive->state);
                 return py::object(record[py::tuple()]); // the accessor alone would outlive it
             })
        .def("snapshot",
             [](const CarRun& car) {
                 Snapshot snapshot{start_run(car.drive->state.car_type)};
                 *snapshot.run.drive = *car.drive;
                 snapshot.run.recording = car.recording;
                 snapshot.run.log = car.log;
                 return snapshot;
             })
        .def(
            "restore",
            [](CarRun& car, const Snapshot& snapshot) {
                *car.drive = *snapshot.run.drive;
                // A recording goes back to the snapshot's script, or starts at it without one.
                if (car.recording) {
                    car.log = snapshot.run.recording ? snapshot.run.log : std::vector<Command>{};
                }
            },
            py::arg("snapshot"))
        .def(
            "frame",
            [](const CarRun& car, const py::handle& width, const py::handle& height) {
                return frame_array(*car.drive, frame_side(width, "width"),
                                   frame_side(height, "height"));
            },
            py::arg("width") = 800, py::arg("height") = 600)
        .def_property_readonly("car_type", [](const CarRun& car) {
            py::dict type;
            for (std::size_t i = 0; i < car_file_key_count; ++i) {
                type[car_file_keys[i].name] =
                    car_key_value(car_file_keys[i], car.drive->state.car_type);
            }
            return type;
        });
}

} // namespace rollvex::binding
