// rollvex: the program in a window of its own on SDL2. The same timer event as the Windows
// program (clear, one tick, draw) every 16 ms, drawn by the software rasterizer into a texture
// of the drawable's size; keys as Windows virtual-key codes; the session recorded and replayed
// as trace scripts.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/direct_controls.h"
#include "controls/keys.h"
#include "display/raster/text_font.h"
#include "drive/frame_clock.h"
#include "drive/replay.h"
#include "drive/script_file.h"
#include "drive/session_files.h"
#include "drive/timer_event.h"
#include "platform/display_loss.h"
#include "platform/durable_file.h"
#include "platform/stop_signals.h"
#include "programs/sdl/key_table.h"
#include "programs/sdl/options.h"
#include "programs/sdl/window.h"
#include "sim/state.h"

namespace rollvex {

namespace {

constexpr int exit_failed = 1;    // the display, the font or an output file failed
constexpr int exit_bad_input = 2; // options, the script or an output file's name

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "rollvex: %s\n", message.c_str());
    return status;
}

// Which display SDL tried, for the message when it cannot start.
std::string display_description() {
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::string text = display != nullptr && display[0] != '\0' ? std::string("DISPLAY=") + display
                                                                : std::string("DISPLAY is not set");
    text += driver != nullptr && driver[0] != '\0' ? std::string(", SDL_VIDEODRIVER=") + driver
                                                   : std::string(", SDL video drivers:");
    if (driver == nullptr || driver[0] == '\0') {
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            text += std::string(i == 0 ? " " : ", ") + SDL_GetVideoDriver(i);
        }
    }
    return text;
}

// Without a display SDL falls back to drivers that show nothing; only asked for by name
// (SDL_VIDEODRIVER) are they taken.
bool shows_pictures() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0') {
        return true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

// A monotonic clock in microseconds from the first call.
std::uint64_t now_us() {
    static const Uint64 start = SDL_GetPerformanceCounter();
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 elapsed = SDL_GetPerformanceCounter() - start;
    return elapsed / frequency * 1'000'000 + elapsed % frequency * 1'000'000 / frequency;
}

struct Program {
    AppState state;
    TextFont font;
    SdlWindow window;
    DrawingSurface frame; // the latest frame's operations, storage kept between frames
    FrameClock clock;
    std::vector<Command> replay_commands; // the --replay script
    Replay replay;                        // walks replay_commands
    SessionFiles files;
    bool running = true;
};

// One key event to the key handler, recorded first; Esc ends the loop.
void deliver_key(Program& p, std::uint32_t key_code) {
    record_key(p.files, key_code);
    if (handle_key(p.state, key_code)) {
        p.running = false;
    }
}

// The 16 ms timer event. Without pixels (minimised) nothing happens, the replay included: the
// simulation and the script wait for a real size.
void on_timer(Program& p) {
    const int width = frame_width(p.window);
    const int height = frame_height(p.window);
    if (width <= 0 || height <= 0) {
        return;
    }
    Command event;
    while (p.running && next_replay_event(p.replay, event)) {
        if (event.kind == CommandKind::set) {
            record_control(p.files, event.control, set_value(event));
            set_control(p.state, event.control, set_value(event));
        } else {
            deliver_key(p, event.key_code);
        }
    }
    PixelView view;
    if (!p.running || !begin_frame(p.window, view)) {
        return;
    }
    take_replay_tick(p.replay);
    run_timer_event(p.state, p.frame, width, height);
    record_tick(p.files, p.state);
    draw_picture(p.window, view, p.frame, p.font);
    show_frame(p.window);
}

void on_window_event(Program& p, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        p.window.minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        p.window.minimised = false;
        update_window_size(p.window);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: // another pixel density: another drawable size
        update_window_size(p.window);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        show_last_frame(p.window);
        break;
    default:
        break;
    }
}

// Presses, the system's repeats and releases alike. While a script plays, the keyboard has
// only Esc.
void on_key(Program& p, const SDL_KeyboardEvent& event) {
    const bool num_lock = (event.keysym.mod & KMOD_NUM) != 0;
    const std::uint32_t code = virtual_key(event.keysym.sym, event.keysym.scancode, num_lock);
    if (code == no_virtual_key) {
        return;
    }
    if (!replay_finished(p.replay) && code != key::escape) {
        return;
    }
    deliver_key(p, code);
}

void on_event(Program& p, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        p.running = false;
        break;
    case SDL_WINDOWEVENT:
        on_window_event(p, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        on_key(p, event.key);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        rebuild_window_store(p.window);
        break;
    default:
        break;
    }
}

// Sleeps until each timer event is due, then takes the events that came meanwhile and runs
// the timer event; ends on Esc, on closing or on a signal. Keys act at the next tick wherever
// they arrive in between, so taking them just before it changes nothing the simulation sees.
// Sleeping with SDL_Delay rather than waiting in SDL_WaitEventTimeout also keeps SDL from
// sending itself wake-up messages on a second X connection, one of which can reach the window
// after it is destroyed at exit and end the process with an X error.
void run_loop(Program& p) {
    start_frame_clock(p.clock, now_us());
    while (p.running && !stop_requested()) {
        SDL_Event event;
        while (p.running && SDL_PollEvent(&event) != 0) {
            on_event(p, event);
        }
        if (!p.running) {
            break;
        }
        if (take_frame_event(p.clock, now_us())) {
            on_timer(p);
            continue;
        }
        SDL_Delay(frame_wait_ms(p.clock, now_us()));
    }
}

// The recorded files completed, on the disk, then renamed into place (see
// platform/durable_file.h). False with a message when any of it failed.
bool finish_session(SessionFiles& files, std::string& message) {
    write_pending(files);
    if (!sync_staged(files.script, message) || !sync_staged(files.csv, message)) {
        abandon_session_files(files);
        return false;
    }
    if (!commit_session_files(files, message)) {
        return false;
    }
    sync_staged_folder(files.script);
    sync_staged_folder(files.csv);
    return true;
}

// The running program, for the display-loss handler, which is given no context of its own.
Program* current_program = nullptr;

// The display went away mid-session: the files are completed up to the last tick, as at any
// other ending; the window and SDL are left alone, their connection being gone.
void finish_after_display_loss(const char* what) {
    std::string message;
    const bool saved = finish_session(current_program->files, message);
    std::fprintf(stderr, "rollvex: the display went away (%s); %s\n", what,
                 saved ? "the session's files are complete" : message.c_str());
}

} // namespace

} // namespace rollvex

using namespace rollvex;

int main(int argc, char** argv) {
    SdlOptions options;
    int status = 0;
    if (!parse_options(argc, argv, options, status)) {
        return status;
    }

    Program p;
    std::string message;
    if (!options.replay_path.empty() &&
        !read_script_file(options.replay_path, p.replay_commands, message)) {
        return fail(exit_bad_input, message);
    }
    p.replay = start_replay(p.replay_commands);
    if (!load_found_text_font(p.font, message)) { // before any window opens
        return fail(exit_failed, message);
    }
    if (!open_session_files(p.files, options.record_path, options.csv_path, message)) {
        return fail(exit_bad_input, message);
    }
    if (!install_stop_signals()) {
        abandon_session_files(p.files);
        return fail(exit_failed, "cannot install the handlers of Ctrl+C and SIGTERM");
    }

    // The signals are this program's: SDL must not turn them into a quit event of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A desktop window like any other, not a game's: the screensaver may start (SDL would
    // inhibit it, over D-Bus where there is one) and the compositor keeps compositing.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !shows_pictures()) {
        message = std::string("cannot start the display (") + display_description() +
                  "): " + (SDL_WasInit(SDL_INIT_VIDEO) != 0 ? "no display found" : SDL_GetError());
        SDL_Quit();
        abandon_session_files(p.files);
        return fail(exit_failed, message);
    }
    if (!open_window(p.window, options.width, options.height, message)) {
        SDL_Quit();
        abandon_session_files(p.files);
        return fail(exit_failed, message + " (" + display_description() + ")");
    }
    // Keys only: no text input, so no input method window opens.
    SDL_StopTextInput();
    current_program = &p;
    on_display_loss(finish_after_display_loss, exit_failed);

    p.state = make_started_state(); // as at window creation
    show_last_frame(p.window);
    run_loop(p);

    close_window(p.window);
    SDL_Quit();
    if (!finish_session(p.files, message)) {
        return fail(exit_failed, message);
    }
    return 0;
}
