// The run of a script, event by event and tick by tick, as the window would see them.
#include "drive/run.h"

#include "controls/keys.h"
#include "drive/csv.h"
#include "drive/replay.h"
#include "drive/timer_event.h"
#include "sim/tick.h"

namespace rollvex {

RunResult run_commands(AppState& state, const std::vector<Command>& commands,
                       const RunOutputs& outputs, TickFrames* frames) {
    RunResult result;
    if (outputs.rows != nullptr && outputs.header) {
        output_text(*outputs.rows, csv_header());
    }
    // True while the state is still the one the window last showed: no key event since.
    bool shown_current = true;
    Replay replay = start_replay(commands);
    Command event;
    while (!replay_finished(replay)) {
        if (next_replay_event(replay, event)) {
            if (outputs.shown != nullptr && shown_current) {
                *outputs.shown = state;
                shown_current = false;
            }
            if (event.kind == CommandKind::set) {
                set_control(state, event.control, set_value(event));
                continue;
            }
            if (handle_key(state, event.key_code)) {
                result.quit = true;
                return result;
            }
            continue;
        }
        take_replay_tick(replay);
        if (frames != nullptr) {
            run_timer_event(state, frames->frame, frames->width, frames->height);
        } else {
            tick(state);
        }
        shown_current = true;
        ++result.ticks;
        if (outputs.stop != nullptr && outputs.stop()) {
            result.stopped = true;
            break;
        }
        if (frames != nullptr && frames->after_tick != nullptr &&
            !frames->after_tick(frames->context, frames->frame, result.ticks)) {
            result.stopped = true;
            break;
        }
        if (outputs.row != nullptr) {
            outputs.row(outputs.row_context, outputs.first_tick + result.ticks, state);
        }
        if (outputs.rows != nullptr) {
            char* out = output_room(*outputs.rows, csv_row_max);
            if (out == nullptr) {
                break;
            }
            output_commit(*outputs.rows,
                          format_csv_row(out, outputs.first_tick + result.ticks, state));
        }
    }
    if (outputs.shown != nullptr && shown_current) {
        *outputs.shown = state;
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
