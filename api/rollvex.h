// The public API of the car model: what a new front end (a window, a language binding, a web
// page) includes to make a car, send it key events, tick it, read its state, run a script,
// draw its frame and snapshot it. Plain structs and free functions; no globals, no streams,
// nothing but standard C++ and the layers below.
//
// Units: metres, seconds, kilograms, radians; one tick is 0.01 s of simulated time
// (tick_seconds); key codes are Windows virtual-key codes (the names in controls/keys.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/direct_controls.h"  // Control, control_infos: controls set to values
#include "controls/keys.h"             // key::up, key::left, ... the codes the handler knows
#include "display/raster/pixel_view.h" // PixelView: 0x00RRGGBB words, top row first
#include "display/raster/text_font.h"  // TextFont: the glyphs the caller has loaded
#include "display/surface.h"           // DrawingSurface: a frame as drawing operations
#include "drive/batch.h"               // Batch: many cars stepped together on worker threads
#include "drive/script.h"              // Command, ScriptError, parse_script
#include "sim/state.h"                 // AppState, CarType, Car, StepReport, Trail
#include "sim/tick.h"                  // tick_seconds

namespace rollvex {

// One car's drive: the whole simulation state and the ticks run. A plain value: a copy is a
// snapshot of the drive, and assigning it back restores it bit for bit (the trail included),
// so that the drive goes on exactly as it would have.
struct Drive {
    AppState state;          // read state.car for the motion and state.report for the last step
    std::uint64_t ticks = 0; // ticks run since the drive started: the CSV's tick column
    bool quit = false;       // Esc was pressed (a front end ends the drive; nothing else stops)
};

// A car at rest at the origin, heading north, as the window opens; the built-in car type or
// the one given.
Drive start_drive(const CarType& car_type = default_car_type());

// The car type of a car file (TOML, the CarType fields in SI units; those it leaves out keep the
// built-in values). False with "PATH:LINE: ..." in message for a bad file; type unchanged then.
bool load_car_type(const std::string& path, CarType& type, std::string& message);

// One car parameter by its car file key (mass, inertia, ...), checked by the car file's rules
// with its messages ("mass: -1 is not positive"): a double as a file's float, an int64 as its
// integer. False with the message, type unchanged, for a bad key or value.
bool set_car_value(CarType& type, std::string_view key, double value, std::string& message);
bool set_car_value(CarType& type, std::string_view key, std::int64_t value, std::string& message);

// One control set straight to a value, beside the keys: the steering angle, the throttle, the
// brake or a slip switch, within the range of control_infos (what the keys reach). Nothing
// else changes. False, the drive unchanged, for a value outside the range or not finite.
bool set_drive_control(Drive& drive, Control control, float value);

// One key event, as WM_KEYDOWN or WM_KEYUP brings it (a press and a release are two events).
// True when it is Esc, which sets drive.quit.
bool send_key(Drive& drive, std::uint32_t key_code);

// One tick of tick_seconds: the physics step, then the trail point.
void tick_drive(Drive& drive);

// A script's text read into commands: false with the first fault (its line and message).
// The same language as the trace tool's scripts.
bool read_script(std::string_view text, std::vector<Command>& commands, ScriptError& error);

// Ticks in the commands, Esc not taken into account: the most rows a run can give.
std::uint64_t script_tick_count(const std::vector<Command>& commands);

// What a run of a script did.
struct ScriptResult {
    std::uint64_t ticks = 0; // ticks run by this script
    bool quit = false;       // it ended at an Esc
};

// Runs the commands on the drive as the trace tool does: key events before the tick they
// precede, Esc ends the run. With csv, the rows of the ticks are appended to it (the header
// first when the drive is at tick 0), the tick column counting on from the drive's ticks.
ScriptResult run_script(Drive& drive, const std::vector<Command>& commands,
                        std::string* csv = nullptr);

// The same run with each tick's drive handed to row (for rows kept as values, not text), and
// in shown, when not null, the drive as the window showed it last: what its last frame draws
// (after the last tick, before any key events after it).
ScriptResult run_script(Drive& drive, const std::vector<Command>& commands,
                        void (*row)(void* context, const Drive& drive), void* context,
                        Drive* shown);

// The CSV header line and the row of the drive as it is, each with its newline.
const std::string& csv_header_line();
std::string csv_row(const Drive& drive);

// The frame of a width x height view as the window's timer event draws it after a tick: a
// clear to white, the world view and the panel, as operations replacing frame's.
void draw_drive(const Drive& drive, DrawingSurface& frame, int width, int height);

// The same frame drawn into the caller's pixel store by the software rasterizer, the readouts
// in the font the caller loaded. False, with nothing drawn, for a store without pixels.
bool render_drive(const Drive& drive, PixelView target, const TextFont& font);

} // namespace rollvex
