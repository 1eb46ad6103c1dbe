// The public API over the drive library: each call is the timer event's, the key handler's or
// the trace tool's own path, so that every front end drives the same model the same way.
#include "api/rollvex.h"

#include "display/raster/rasterize.h"
#include "drive/car_file.h"
#include "drive/csv.h"
#include "drive/output.h"
#include "drive/run.h"
#include "drive/timer_event.h"

namespace rollvex {

Drive start_drive(const CarType& car_type) {
    Drive drive;
    drive.state = make_started_state(car_type);
    return drive;
}

bool load_car_type(const std::string& path, CarType& type, std::string& message) {
    return load_car_file(path, type, message);
}

bool set_car_value(CarType& type, std::string_view key, double value, std::string& message) {
    return set_car_parameter(type, key, value, message);
}

bool set_car_value(CarType& type, std::string_view key, std::int64_t value, std::string& message) {
    return set_car_parameter(type, key, value, message);
}

bool set_drive_control(Drive& drive, Control control, float value) {
    if (!control_value_ok(control, value)) {
        return false;
    }
    set_control(drive.state, control, value);
    return true;
}

bool send_key(Drive& drive, std::uint32_t key_code) {
    const bool quit = handle_key(drive.state, key_code);
    drive.quit = drive.quit || quit;
    return quit;
}

void tick_drive(Drive& drive) {
    tick(drive.state);
    ++drive.ticks;
}

bool read_script(std::string_view text, std::vector<Command>& commands, ScriptError& error) {
    return parse_script(text, commands, error);
}

std::uint64_t script_tick_count(const std::vector<Command>& commands) {
    return script_ticks(commands);
}

ScriptResult run_script(Drive& drive, const std::vector<Command>& commands, std::string* csv) {
    OutputBuffer rows;
    RunOutputs outputs;
    if (csv != nullptr) {
        open_text_output(rows, *csv);
        outputs.rows = &rows;
        outputs.header = drive.ticks == 0;
        outputs.first_tick = drive.ticks;
    }
    const RunResult run = run_commands(drive.state, commands, outputs);
    if (csv != nullptr) {
        finish_output(rows); // a text output never fails
    }
    drive.ticks += run.ticks;
    drive.quit = drive.quit || run.quit;
    return ScriptResult{run.ticks, run.quit};
}

namespace {

// What the row callback of a run needs: the caller's function, and the drive's tick count to
// show it at each tick.
struct RowRelay {
    void (*row)(void*, const Drive&);
    void* context;
    Drive* view; // the drive whose state the run is changing
};

void relay_row(void* context, std::uint64_t tick, const AppState&) {
    RowRelay& relay = *static_cast<RowRelay*>(context);
    const std::uint64_t ticks = relay.view->ticks;
    relay.view->ticks = tick;
    relay.row(relay.context, *relay.view);
    relay.view->ticks = ticks;
}

} // namespace

ScriptResult run_script(Drive& drive, const std::vector<Command>& commands,
                        void (*row)(void* context, const Drive& drive), void* context,
                        Drive* shown) {
    RowRelay relay{row, context, &drive};
    RunOutputs outputs;
    outputs.first_tick = drive.ticks;
    if (row != nullptr) {
        outputs.row = relay_row;
        outputs.row_context = &relay;
    }
    if (shown != nullptr) {
        outputs.shown = &shown->state;
    }
    const std::uint64_t start = drive.ticks;
    const RunResult run = run_commands(drive.state, commands, outputs);
    drive.ticks += run.ticks;
    drive.quit = drive.quit || run.quit;
    if (shown != nullptr) {
        // The window showed the last tick's state, or the start's when no tick ran.
        shown->ticks = start + run.ticks;
        shown->quit = drive.quit;
    }
    return ScriptResult{run.ticks, run.quit};
}

const std::string& csv_header_line() {
    return csv_header();
}

std::string csv_row(const Drive& drive) {
    char row[csv_row_max];
    return std::string(row, format_csv_row(row, drive.ticks, drive.state));
}

void draw_drive(const Drive& drive, DrawingSurface& frame, int width, int height) {
    draw_timer_frame(drive.state, frame, width, height);
}

bool render_drive(const Drive& drive, PixelView target, const TextFont& font) {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) {
        return false;
    }
    DrawingSurface frame;
    draw_timer_frame(drive.state, frame, target.width, target.height);
    rasterize(frame, target, font);
    return true;
}

} // namespace rollvex
