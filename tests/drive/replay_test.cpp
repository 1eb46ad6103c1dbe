// The replay cursor: a script's key events before the tick they precede, a tap as its press
// and release, and commands that stand for no event passed over.
#include "drive/replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/keys.h"

using namespace rollvex;

namespace {

std::vector<Command> parsed(const std::string& text) {
    std::vector<Command> commands;
    ScriptError error;
    EXPECT_TRUE(parse_script(text, commands, error)) << error.message;
    return commands;
}

} // namespace

TEST(Replay, KeysComeBeforeTheTickTheyPrecedeAndTapsAsPressAndRelease) {
    const std::vector<Command> commands = parsed("key up\ntap f1 2\ntick 2\nkey 0x41\ntick\n");
    Replay r = start_replay(commands);
    std::vector<std::string> seen;
    // Three timer events' worth, as the window plays them: keys first, then one tick.
    for (int event = 0; event < 4; ++event) {
        std::uint32_t code = 0;
        while (next_replay_key(r, code)) {
            seen.push_back("key " + std::to_string(code));
        }
        seen.push_back(take_replay_tick(r) ? "tick" : "no tick");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"key 38", "key 112", "key 112", "key 112", "key 112",
                                              "tick", "tick", "key 65", "tick", "no tick"}));
    EXPECT_TRUE(replay_finished(r));
}

TEST(Replay, AnEmptyScriptIsFinishedAtOnce) {
    const std::vector<Command> commands = parsed("# nothing\n\ntick 0\n");
    Replay r = start_replay(commands);
    EXPECT_TRUE(replay_finished(r));
    std::uint32_t code = 0;
    EXPECT_FALSE(next_replay_key(r, code));
    EXPECT_FALSE(take_replay_tick(r));

    // Commands made by hand may carry a count of 0: they stand for no event either.
    const std::vector<Command> zeros = {Command{0, key::up, CommandKind::tap},
                                        Command{0, 0, CommandKind::tick}};
    Replay z = start_replay(zeros);
    EXPECT_TRUE(replay_finished(z));
    EXPECT_FALSE(next_replay_key(z, code));
    EXPECT_FALSE(take_replay_tick(z));
}
