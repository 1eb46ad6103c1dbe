// The page's drive, exported to its script as plain C functions: one state driven by the
// page's key events and 16 ms timer events, drawn by the rasterizer into the canvas's RGBA
// bytes, recorded as a trace script, replayed from one, and run again for its CSV rows.
// Bytes in (scripts, car files) go through one input buffer that the page fills; text out
// (messages, the recording, the CSV, the car) through one output buffer it reads.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "api/rollvex.h"
#include "display/raster/rasterize.h" // the frame into the pixels, its operations kept
#include "drive/car_file.h"           // the names of a car file's keys, to write one
#include "drive/frame_clock.h"        // the timer's schedule, the native program's
#include "drive/number_format.h"      // numbers that read back exactly
#include "drive/replay.h"             // a script played in real time
#include "web/baked_font.h"

namespace rollvex {
namespace {

// The page's limit on a script or a car file handed in, in bytes: a recording of many hours
// fits, and a browser tab keeps room for the drive itself. The reader's own limit is larger.
constexpr std::size_t page_input_limit = std::size_t{16} << 20;

// The recording's lines: one key event, and a run of ticks.
std::string key_command_line(std::uint32_t key_code) {
    return format_command(Command{1, key_code, CommandKind::key});
}
std::string tick_command_line(std::uint64_t count) {
    return format_command(Command{count, 0, CommandKind::tick});
}

// Where a car file handed in is put for the reader, which names it in its messages.
constexpr char car_file_name[] = "car.toml";

struct Page {
    Drive drive;
    CarType car_type;      // the drive's car: the defaults or a car file's
    CarType candidate_car; // a car file read and checked, for the next drive
    std::vector<Command> candidate_script;
    TextFont font;
    DrawingSurface frame;              // the last frame's operations
    std::vector<std::uint32_t> pixels; // as drawn: 0x00RRGGBB
    std::vector<std::uint32_t> rgba;   // the canvas's R, G, B, A bytes
    FrameClock clock;
    std::vector<Command> script; // the script being played, which the replay walks
    Replay replay;
    std::string recording;           // the script so far, pending ticks not yet written
    std::uint64_t pending_ticks = 0; // ticks run since the last key event
    bool recording_full = false;     // the recording reached the reader's limit and stopped
    bool replay_active = false;      // a script is being played
    bool held = false;               // a script has been played: its last frame stays until a key
    std::string input;
    std::string output;
};

Page& page() {
    static Page p;
    return p;
}

// A recording the reader could not take back is useless: it stops short of the limit instead.
void record(Page& p, const std::string& line) {
    if (p.recording_full) {
        return;
    }
    if (p.recording.size() + line.size() + 32 > max_script_bytes) {
        p.recording_full = true;
        return;
    }
    p.recording += line;
}

void flush_ticks(Page& p) {
    if (p.pending_ticks > 0) {
        record(p, tick_command_line(p.pending_ticks));
        p.pending_ticks = 0;
    }
}

void deliver_key(Page& p, std::uint32_t key_code) {
    flush_ticks(p);
    record(p, key_command_line(key_code));
    send_key(p.drive, key_code); // Esc sets drive.quit: nothing more happens until a new drive
}

// A fresh drive with the drive's car, as at the program's start.
void begin_drive(Page& p, std::vector<Command> script) {
    p.drive = start_drive(p.car_type);
    p.script = std::move(script);
    p.replay = start_replay(p.script);
    p.recording = "# A session of the rollvex page, for rollvex-trace.\n";
    p.pending_ticks = 0;
    p.recording_full = false;
    p.replay_active = !replay_finished(p.replay);
    p.held = false;
}

// The 0x00RRGGBB words as the canvas's bytes R, G, B, A, opaque.
void to_rgba(const std::vector<std::uint32_t>& from, std::vector<std::uint32_t>& to) {
    const std::size_t n = from.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = from[i];
        // Little-endian words: the lowest byte comes first in memory.
        to[i] = 0xFF000000u | (c & 0x0000FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    }
}

// The frame of the drive as it is into the canvas's bytes, its operations kept between frames
// so that nothing is allocated once they have grown.
void draw_picture(Page& p, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    p.pixels.resize(count);
    p.rgba.resize(count);
    draw_drive(p.drive, p.frame, width, height);
    rasterize(p.frame, PixelView{p.pixels.data(), width, height}, p.font);
    to_rgba(p.pixels, p.rgba);
}

// A clock reading from the page (performance.now() in microseconds): never negative.
std::uint64_t clock_us(double now_us) {
    return now_us > 0 && std::isfinite(now_us) ? static_cast<std::uint64_t>(now_us) : 0;
}

const char* set_output(std::string text) {
    page().output = std::move(text);
    return page().output.c_str();
}

} // namespace

extern "C" {

// Loads the font and starts a drive with the default car.
EMSCRIPTEN_KEEPALIVE void rv_init() {
    Page& p = page();
    load_baked_text_font(p.font);
    p.car_type = default_car_type();
    begin_drive(p, {});
}

// Room for size bytes of input; the page writes them there before calling a reader.
EMSCRIPTEN_KEEPALIVE char* rv_input(std::size_t size) {
    Page& p = page();
    if (size > page_input_limit) {
        p.input.clear();
        p.output = "the file is " + std::to_string(size) + " bytes, more than the " +
                   std::to_string(page_input_limit) + " a page takes";
        return nullptr;
    }
    p.input.assign(size, '\0');
    return p.input.data();
}

// Checks the input as a trace script; 1 when it is one (kept for rv_begin), else 0 with the
// fault in the output buffer. Nothing of the drive changes.
EMSCRIPTEN_KEEPALIVE int rv_check_script() {
    Page& p = page();
    ScriptError error;
    std::vector<Command> commands;
    if (!read_script(p.input, commands, error)) {
        set_output("line " + std::to_string(error.line) + ": " + error.message);
        return 0;
    }
    p.candidate_script = std::move(commands);
    return 1;
}

// Checks the input as a car file; 1 when it is one (kept for rv_begin), else 0 with the fault.
EMSCRIPTEN_KEEPALIVE int rv_check_car() {
    Page& p = page();
    std::FILE* file = std::fopen(car_file_name, "wb");
    const bool staged =
        file != nullptr && std::fwrite(p.input.data(), 1, p.input.size(), file) == p.input.size();
    if (file == nullptr || std::fclose(file) != 0 || !staged) {
        set_output("cannot hold the car file in memory");
        return 0;
    }
    CarType car = default_car_type();
    std::string message;
    const bool ok = load_car_type(car_file_name, car, message);
    std::remove(car_file_name);
    if (!ok) {
        set_output(message);
        return 0;
    }
    p.candidate_car = car;
    return 1;
}

// A new drive: with the car last checked when use_car is set (else the drive's car), playing
// the script last checked when replay is set.
EMSCRIPTEN_KEEPALIVE void rv_begin(int use_car, int replay) {
    Page& p = page();
    if (use_car != 0) {
        p.car_type = p.candidate_car;
    }
    begin_drive(p, replay != 0 ? std::move(p.candidate_script) : std::vector<Command>{});
    p.candidate_script.clear();
}

// One key event (a press, a repeat or a release). While a script plays, only Esc is taken;
// after it, the first key takes over from the held last frame. Returns 1 once the drive has
// ended (Esc).
EMSCRIPTEN_KEEPALIVE int rv_key(std::uint32_t key_code) {
    Page& p = page();
    if (!p.drive.quit && (replay_finished(p.replay) || key_code == key::escape)) {
        if (replay_finished(p.replay)) {
            p.replay_active = false; // the keyboard has taken over: no frame to hold
        }
        p.held = false;
        deliver_key(p, key_code);
    }
    return p.drive.quit ? 1 : 0;
}

// The timer event at the canvas's size: the replay's key events due before the tick, the tick
// and the frame into the RGBA bytes. 1 when a frame was drawn, 0 when nothing happened (no
// pixels, the drive has ended, or a played script's last frame is held). The frame held is
// the one the trace tool draws for the script: its last tick's, before any key events after it.
EMSCRIPTEN_KEEPALIVE int rv_timer(int width, int height) {
    Page& p = page();
    if (width <= 0 || height <= 0) {
        return 0;
    }
    Command event;
    while (!p.drive.quit && next_replay_event(p.replay, event)) {
        if (event.kind == CommandKind::set) {
            // A script's control setting, recorded as it came and applied as the API does.
            flush_ticks(p);
            record(p, format_command(event));
            set_drive_control(p.drive, event.control, set_value(event));
        } else {
            deliver_key(p, event.key_code);
        }
    }
    if (p.replay_active && replay_finished(p.replay)) {
        p.replay_active = false;
        p.held = true;
    }
    if (p.drive.quit || p.held) {
        return 0;
    }
    take_replay_tick(p.replay);
    tick_drive(p.drive);
    ++p.pending_ticks;
    draw_picture(p, width, height);
    return 1;
}

// The frame of the drive as it is, without a tick: for a canvas that changed its size while
// the drive is held or has ended. 0 for a view without pixels.
EMSCRIPTEN_KEEPALIVE int rv_redraw(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    draw_picture(page(), width, height);
    return 1;
}

// The last frame's bytes, width * height * 4 of them.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* rv_pixels() {
    return page().rgba.data();
}

EMSCRIPTEN_KEEPALIVE double rv_ticks() {
    return static_cast<double>(page().drive.ticks);
}

EMSCRIPTEN_KEEPALIVE int rv_replaying() {
    return replay_finished(page().replay) ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE int rv_ended() {
    return page().drive.quit ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int rv_held() {
    return page().held ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int rv_recording_full() {
    return page().recording_full ? 1 : 0;
}

// The schedule of the timer events on the page's clock.
EMSCRIPTEN_KEEPALIVE void rv_clock_start(double now_us) {
    start_frame_clock(page().clock, clock_us(now_us));
}
EMSCRIPTEN_KEEPALIVE int rv_clock_take(double now_us) {
    return take_frame_event(page().clock, clock_us(now_us)) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int rv_clock_wait_ms(double now_us) {
    return static_cast<int>(frame_wait_ms(page().clock, clock_us(now_us)));
}

// The output buffer's bytes and their number, for the texts below.
EMSCRIPTEN_KEEPALIVE const char* rv_output() {
    return page().output.data();
}
EMSCRIPTEN_KEEPALIVE double rv_output_size() {
    return static_cast<double>(page().output.size());
}

// The session so far as a trace script.
EMSCRIPTEN_KEEPALIVE void rv_script() {
    Page& p = page();
    std::string text = p.recording;
    if (p.pending_ticks > 0 && !p.recording_full) {
        text += tick_command_line(p.pending_ticks);
    }
    set_output(std::move(text));
}

// The drive's car as a car file: every key, each value in digits that read back exactly in its
// precision.
EMSCRIPTEN_KEEPALIVE void rv_car_file() {
    const CarType& car = page().car_type;
    std::string text = "# The car of a rollvex drive.\n";
    for (std::size_t i = 0; i < car_file_key_count; ++i) {
        const CarFileKey& key = car_file_keys[i];
        char number[number_max];
        char* end = key.single != nullptr ? format_single(number, car.*key.single)
                                          : format_double(number, car.*key.wide);
        text += std::string(key.name) + " = " + std::string(number, end) + "\n";
    }
    set_output(std::move(text));
}

// The session's CSV rows as the trace tool prints them for the recorded script: run again from
// the start with the drive's car. 0 with a message when the recording cannot be read back.
EMSCRIPTEN_KEEPALIVE int rv_csv() {
    Page& p = page();
    rv_script();
    std::vector<Command> commands;
    ScriptError error;
    if (!read_script(p.output, commands, error)) {
        set_output("the recording cannot be read back: line " + std::to_string(error.line) + ": " +
                   error.message);
        return 0;
    }
    Drive again = start_drive(p.car_type);
    std::string rows;
    run_script(again, commands, &rows);
    set_output(std::move(rows));
    return 1;
}

} // extern "C"

} // namespace rollvex
