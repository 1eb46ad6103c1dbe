// The cursor that walks a checked script event by event: every run of a script (the trace
// tool's, the window's replay, the API's) takes its key events and ticks from it, so a tap is
// a press and a release in one place. It refers to the commands, which must outlive it.
#pragma once

#include <cstdint>
#include <vector>

#include "drive/script.h"

namespace rollvex {

struct Replay {
    const std::vector<Command>* commands = nullptr; // null: an empty script
    std::size_t command = 0;                        // the command being played
    std::uint64_t done = 0;                         // key events, taps or ticks of it played
    bool released = false; // a tap's press has been played, its release comes next
};

// A cursor at the start of the commands. Commands with a count of 0 are passed over.
Replay start_replay(const std::vector<Command>& commands);

// True once every command has been played: the keyboard takes over.
bool replay_finished(const Replay& replay);

// The next key event or control setting when it comes before the next tick: a key command of
// count 1 (a tap gives its press, then its release) or the set command. False when the next
// thing is a tick or the script is over.
bool next_replay_event(Replay& replay, Command& event);

// Takes one tick when the next thing is a tick. False when a key event comes first or the
// script is over.
bool take_replay_tick(Replay& replay);

} // namespace rollvex
