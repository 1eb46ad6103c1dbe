// The run of a script, event by event and tick by tick, as the window would see them.
#include "tools/trace/run.h"

#include "app/timer_event.h"
#include "controls/keys.h"
#include "sim/tick.h"
#include "tools/trace/csv.h"

namespace {

RunResult run(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows,
              TickFrames* frames) {
    RunResult result;
    if (rows != nullptr) {
        output_text(*rows, csv_header());
    }
    for (const Command& command : commands) {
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
                if (frames != nullptr) {
                    run_timer_event(state, frames->frame, frames->width, frames->height);
                } else {
                    tick(state);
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
    return run(state, commands, rows, nullptr);
}

RunResult run_commands(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows,
                       TickFrames& frames) {
    return run(state, commands, rows, &frames);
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
