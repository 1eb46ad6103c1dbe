// Walking a script's commands event by event.
#include "drive/replay.h"

namespace rollvex {

namespace {

// Events one command stands for: a tap is a press and a release.
std::uint64_t events_of(const Command& command) {
    return command.kind == CommandKind::tap ? 2 * command.count : command.count;
}

// Moves on to the next command once the current one is played through.
void advance(Replay& replay) {
    ++replay.done;
    if (replay.done >= events_of(replay.commands[replay.command])) {
        ++replay.command;
        replay.done = 0;
    }
}

} // namespace

bool replay_finished(const Replay& replay) {
    return replay.command >= replay.commands.size();
}

bool next_replay_key(Replay& replay, std::uint32_t& key_code) {
    if (replay_finished(replay) || replay.commands[replay.command].kind == CommandKind::tick) {
        return false;
    }
    key_code = replay.commands[replay.command].key_code;
    advance(replay);
    return true;
}

bool take_replay_tick(Replay& replay) {
    if (replay_finished(replay) || replay.commands[replay.command].kind != CommandKind::tick) {
        return false;
    }
    advance(replay);
    return true;
}

} // namespace rollvex
