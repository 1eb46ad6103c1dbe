// The run of a script, event by event and tick by tick, as the window would see them.
#include "drive/run.h"

#include "controls/keys.h"
#include "drive/csv.h"
#include "drive/timer_event.h"
#include "sim/tick.h"

namespace rollvex {

namespace {

// The frame as the timer event leaves it, drawn from the state after a tick that only ticked.
void draw_tick_frame(const AppState& state, TickFrames& frames) {
    draw_timer_frame(state, frames.frame, frames.width, frames.height);
}

// A frame owed is drawn before anything else changes the state: the key events after the
// tick, or the end of the run.
RunResult run(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows,
              TickFrames* frames, bool& frame_owed) {
    RunResult result;
    if (rows != nullptr) {
        output_text(*rows, csv_header());
    }
    for (const Command& command : commands) {
        if (frame_owed && command.kind != CommandKind::tick) {
            draw_tick_frame(state, *frames);
            frame_owed = false;
        }
        for (std::uint64_t i = 0; i < command.count; ++i) {
            switch (command.kind) {
            case CommandKind::key:
                result.quit = handle_key(state, command.key_code);
                break;
            case CommandKind::tap:
                // The press may already quit; the release then never comes.
                result.quit =
                    handle_key(state, command.key_code) || handle_key(state, command.key_code);
                break;
            case CommandKind::tick:
                if (frames != nullptr && frames->every_tick) {
                    run_timer_event(state, frames->frame, frames->width, frames->height);
                } else {
                    tick(state);
                    frame_owed = frames != nullptr;
                }
                ++result.ticks;
                if (frames != nullptr && frames->after_tick != nullptr &&
                    !frames->after_tick(frames->context, frames->frame, result.ticks)) {
                    result.stopped = true;
                    return result;
                }
                if (rows != nullptr) {
                    char* out = output_room(*rows, csv_row_max);
                    if (out == nullptr) {
                        return result;
                    }
                    output_commit(*rows, format_csv_row(out, result.ticks, state));
                }
                break;
            }
            if (result.quit) {
                return result;
            }
        }
    }
    return result;
}

} // namespace

RunResult run_commands(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows) {
    bool frame_owed = false;
    return run(state, commands, rows, nullptr, frame_owed);
}

RunResult run_commands(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows,
                       TickFrames& frames) {
    bool frame_owed = false;
    const RunResult result = run(state, commands, rows, &frames, frame_owed);
    if (frame_owed) {
        draw_tick_frame(state, frames);
    }
    return result;
}

std::uint64_t script_ticks(const std::vector<Command>& commands) {
    std::uint64_t ticks = 0;
    for (const Command& command : commands) {
        if (command.kind == CommandKind::tick) {
            ticks += command.count;
        }
    }
    return ticks;
}

} // namespace rollvex
