// Walking a script's commands event by event.
#include "drive/replay.h"

namespace rollvex {

namespace {

// Moves past commands that stand for no event.
void skip_empty(Replay& replay) {
    while (!replay_finished(replay) && (*replay.commands)[replay.command].count == 0) {
        ++replay.command;
    }
}

// One event of the current command played; on to the next command after its last. Counted in
// whole taps, so that no count overflows a count of events.
void advance(Replay& replay) {
    const Command& command = (*replay.commands)[replay.command];
    if (command.kind == CommandKind::tap && !replay.released) {
        replay.released = true;
        return;
    }
    replay.released = false;
    if (++replay.done >= command.count) {
        ++replay.command;
        replay.done = 0;
        skip_empty(replay);
    }
}

} // namespace

Replay start_replay(const std::vector<Command>& commands) {
    Replay replay;
    replay.commands = &commands;
    skip_empty(replay);
    return replay;
}

bool replay_finished(const Replay& replay) {
    return replay.commands == nullptr || replay.command >= replay.commands->size();
}

bool next_replay_event(Replay& replay, Command& event) {
    if (replay_finished(replay) || (*replay.commands)[replay.command].kind == CommandKind::tick) {
        return false;
    }
    event = (*replay.commands)[replay.command];
    event.count = 1;
    if (event.kind == CommandKind::tap) {
        event.kind = CommandKind::key;
    }
    advance(replay);
    return true;
}

bool take_replay_tick(Replay& replay) {
    if (replay_finished(replay) || (*replay.commands)[replay.command].kind != CommandKind::tick) {
        return false;
    }
    advance(replay);
    return true;
}

} // namespace rollvex
