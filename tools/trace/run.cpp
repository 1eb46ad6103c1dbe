// The run of a script, event by event and tick by tick, as the window would see them.
#include "tools/trace/run.h"

#include "controls/keys.h"
#include "sim/tick.h"
#include "tools/trace/csv.h"

RunResult run_commands(AppState& state, const std::vector<Command>& commands, OutputBuffer* rows) {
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
                tick(state);
                ++result.ticks;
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
