// A checked trace script played back in the window: its key events before the tick they precede,
// one tick per timer event. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drive/script.h"

namespace rollvex {

struct Replay {
    std::vector<Command> commands;
    std::size_t command = 0; // the command being played
    std::uint64_t done = 0;  // key events or ticks of it already played
};

// True once every command has been played: the keyboard takes over.
bool replay_finished(const Replay& replay);

// The next key event when it comes before the next tick (a tap gives its press, then its
// release). False when the next thing is a tick or the script is over.
bool next_replay_key(Replay& replay, std::uint32_t& key_code);

// Takes one tick when the next thing is a tick. False when a key event comes first or the
// script is over.
bool take_replay_tick(Replay& replay);

} // namespace rollvex
