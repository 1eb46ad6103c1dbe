// run_script: the script read and run by the public API as the trace tool runs it from start-up,
// each tick's row written into a structured array, the last frame rasterized when asked for.
#include "run_script.h"

#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "car.h"
#include "columns.h"
#include "frame.h"

namespace py = pybind11;

namespace rollvex::binding {

namespace {

struct Rows {
    unsigned char* data = nullptr;
    std::size_t bytes = 0; // of one row
};

void keep_row(void* context, const Drive& drive) {
    Rows& rows = *static_cast<Rows*>(context);
    write_row(rows.data + (drive.ticks - 1) * rows.bytes, drive.ticks, drive.state);
}

std::vector<Command> read_commands(const std::string& text) {
    std::vector<Command> commands;
    ScriptError error;
    if (!read_script(text, commands, error)) {
        throw py::value_error("script line " + std::to_string(error.line) + ": " + error.message);
    }
    return commands;
}

// The rows and, when width is not 0, the last frame (else None).
py::tuple run_drive(const std::string& text, const CarRun& car, int width, int height) {
    const std::vector<Command> commands = read_commands(text);
    Drive drive = start_drive(car.drive->state.car_type);
    py::array rows(row_dtype(),
                   std::vector<py::ssize_t>{static_cast<py::ssize_t>(script_tick_count(commands))});
    Rows sink{static_cast<unsigned char*>(rows.mutable_data()), row_bytes()};
    Drive shown; // the drive as the window showed it last: what the frame draws
    ScriptResult result;
    {
        py::gil_scoped_release free;
        result = run_script(drive, commands, keep_row, &sink, &shown);
    }
    if (result.ticks < script_tick_count(commands)) { // ended by Esc
        rows = rows[py::slice(0, static_cast<py::ssize_t>(result.ticks), 1)].attr("copy")();
    }
    py::object frame = py::none();
    if (width > 0) {
        frame = frame_array(shown, width, height);
    }
    return py::make_tuple(rows, frame);
}

} // namespace

void bind_run_script(py::module_& m) {
    m.def(
        "_run_script",
        [](const py::bytes& script, const CarRun& car, const py::object& frame) {
            int width = 0;
            int height = 0;
            if (!frame.is_none()) {
                const py::tuple size = frame;
                width = frame_side(size[0], "width");
                height = frame_side(size[1], "height");
            }
            return run_drive(script, car, width, height);
        },
        py::arg("script"), py::arg("car"), py::arg("frame"));
}

} // namespace rollvex::binding
