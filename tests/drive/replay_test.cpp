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
    const std::vector<Command> commands =
        parsed("key up\ntap f1 2\ntick 2\nkey 0x41\nset steer -0.25\ntick\n");
    Replay r = start_replay(commands);
    std::vector<std::string> seen;
    // Three timer events' worth, as the window plays them: keys first, then one tick.
    for (int event = 0; event < 4; ++event) {
        Command e;
        while (next_replay_event(r, e)) {
            seen.push_back(format_command(e));
        }
        seen.push_back(take_replay_tick(r) ? "tick" : "no tick");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"key up\n", "key f1\n", "key f1\n", "key f1\n",
                                              "key f1\n", "tick", "tick", "key 0x41\n",
                                              "set steer -0.25\n", "tick", "no tick"}));
    EXPECT_TRUE(replay_finished(r));
}

TEST(Replay, AnEmptyScriptIsFinishedAtOnce) {
    const std::vector<Command> commands = parsed("# nothing\n\ntick 0\n");
    Replay r = start_replay(commands);
    EXPECT_TRUE(replay_finished(r));
    Command code;
    EXPECT_FALSE(next_replay_event(r, code));
    EXPECT_FALSE(take_replay_tick(r));

    // Commands made by hand may carry a count of 0: they stand for no event either.
    const std::vector<Command> zeros = {Command{0, key::up, CommandKind::tap},
                                        Command{0, 0, CommandKind::tick}};
    Replay z = start_replay(zeros);
    EXPECT_TRUE(replay_finished(z));
    EXPECT_FALSE(next_replay_event(z, code));
    EXPECT_FALSE(take_replay_tick(z));
}
