// Running a script: Esc, rows after every tick, frames through the timer event, the end state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/panel.h"
#include "drive/csv.h"
#include "drive/frame_dump.h"
#include "drive/run.h"
#include "drive/timer_event.h"
#include "sim/tick.h"
#include "tests/recorded_ops.h"
#include "tests/split_text.h"
#include "tests/started_state.h"
#include "tests/temp_files.h"

using namespace rollvex;

TEST(TraceRun, EscEndsTheRunAtItsEvent) {
    struct Case {
        const char* script;
        std::uint64_t ticks;
        bool quit;
        float throttle;
    };
    const Case cases[] = {
        {"key up\ntick\nkey esc\ntick 5\nkey up", 1, true, 10.0f},
        {"tap up\ntap esc 3\ntap up", 0, true, 20.0f},
        {"key esc 0\ntick 2", 2, false, 0.0f},
        {"tap up 2\ntick 3\nkey up", 3, false, 50.0f},
    };
    for (const Case& c : cases) {
        auto state = started_state();
        std::vector<Command> commands;
        ScriptError error;
        ASSERT_TRUE(parse_script(c.script, commands, error)) << c.script;
        RunResult result = run_commands(*state, commands, nullptr);
        EXPECT_EQ(result.ticks, c.ticks) << c.script;
        EXPECT_EQ(result.quit, c.quit) << c.script;
        EXPECT_EQ(state->car.throttle, c.throttle) << c.script;
        EXPECT_EQ(state->trail.count, c.ticks) << c.script;
    }
}

TEST(TraceRun, RowsAfterEveryTick) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputBuffer out;
    open_output(out, file);
    auto state = started_state();
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tick 2\ntap up 5\ntick 3", commands, error));
    RunResult result = run_commands(*state, commands, &out);
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(result.ticks, 5u);
    std::vector<std::string> lines = split(contents(file), '\n');
    std::fclose(file);
    ASSERT_EQ(lines.size(), 7u); // header, five rows and the empty rest after the last newline
    EXPECT_EQ(lines[0] + "\n", csv_header());
    for (std::size_t i = 1; i <= 5; ++i) {
        std::vector<std::string> f = split(lines[i], ',');
        ASSERT_EQ(f.size(), 26u);
        EXPECT_EQ(f[0], std::to_string(i));
        EXPECT_EQ(f[1], "0.0" + std::to_string(i)); // time
        EXPECT_EQ(f[9], i <= 2 ? "0" : "100");      // throttle
        EXPECT_EQ(f[25], std::to_string(i));        // trail count
    }
    EXPECT_EQ(lines[6], "");
}

// What after_tick sees: the ticks in order, and the frame as it stands after each.
struct SeenFrames {
    std::vector<std::uint64_t> ticks;
    std::vector<std::string> last; // the last frame's operations
    std::uint64_t stop_at = 0;     // after_tick fails at this tick (0: never)
};

bool see_frame(void* context, const DrawingSurface& frame, std::uint64_t tick) {
    SeenFrames& seen = *static_cast<SeenFrames*>(context);
    seen.ticks.push_back(tick);
    seen.last = describe_all(frame.ops);
    return tick != seen.stop_at;
}

TEST(TraceRun, TicksWithFramesRunAsTheTimerEvent) {
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tap up 5\ntick 2\ntap right 3\ntick 3\ntap left\n", commands, error));
    EXPECT_EQ(script_ticks(commands), 5u);

    auto state = started_state();
    TickFrames frames;
    frames.width = 640;
    frames.height = 480;
    SeenFrames seen;
    frames.after_tick = see_frame;
    frames.context = &seen;
    RunResult result = run_commands(*state, commands, RunOutputs{}, &frames);
    EXPECT_EQ(result.ticks, 5u);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(seen.ticks, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));

    // The same drive by plain ticks, then a clear and the frame drawn after the fifth tick:
    // the key events after it (tap left) are not in the picture.
    auto plain = started_state();
    ASSERT_TRUE(parse_script("tap up 5\ntick 2\ntap right 3\ntick 3\n", commands, error));
    run_commands(*plain, commands, nullptr);
    DrawingSurface expected;
    clear_white(expected);
    draw_frame(*plain, expected, 640, 480);
    EXPECT_EQ(describe_all(frames.frame.ops), describe_all(expected.ops));
    EXPECT_EQ(seen.last, describe_all(expected.ops));
    ASSERT_FALSE(frames.frame.ops.empty());
    EXPECT_EQ(frames.frame.ops.front().kind, DrawKind::clear);
    EXPECT_NE(state->car.steer_angle, plain->car.steer_angle); // the tap left did run

    // A receiver that fails stops the run at that tick.
    auto stopped = started_state();
    SeenFrames failing;
    failing.stop_at = 2;
    frames.context = &failing;
    ASSERT_TRUE(parse_script("tick 10\n", commands, error));
    result = run_commands(*stopped, commands, RunOutputs{}, &frames);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.ticks, 2u);
    EXPECT_EQ(stopped->trail.count, 2u);
}

TEST(TraceRun, TheShownStateDrawsTheFrameOfEveryTickRun) {
    // Key events after the last tick, a run to its end, a run ended by Esc, and no tick at all
    // (the start-up state).
    for (const char* script :
         {"tap up 5\ntick 2\ntap right 3\ntick 3\ntap left\n",
          "tick 4\ntap up\ntick 2\ntap left\nkey esc\ntick 9\n", "tap up 3\n"}) {
        std::vector<Command> commands;
        ScriptError error;
        ASSERT_TRUE(parse_script(script, commands, error));
        auto every = started_state();
        auto last = started_state();
        TickFrames all;
        all.width = 640;
        all.height = 480;
        draw_timer_frame(*every, all.frame, all.width, all.height); // the start-up frame
        AppState shown;
        RunOutputs outputs;
        outputs.shown = &shown;
        const RunResult a = run_commands(*every, commands, RunOutputs{}, &all);
        const RunResult b = run_commands(*last, commands, outputs);
        EXPECT_EQ(a.ticks, b.ticks) << script;
        EXPECT_EQ(a.quit, b.quit) << script;
        DrawingSurface end;
        draw_timer_frame(shown, end, 640, 480);
        EXPECT_EQ(describe_all(end.ops), describe_all(all.frame.ops)) << script;
        EXPECT_EQ(last->car.steer_angle, every->car.steer_angle) << script;
    }
}

TEST(TraceRun, FrameOfTheEndState) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputBuffer out;
    open_output(out, file);
    auto state = started_state();
    tick(*state);
    write_frame(*state, 800, 600, out);
    ASSERT_TRUE(finish_output(out));
    std::string text = contents(file);
    std::fclose(file);
    // At rest at the origin the car is at the centre of an 800 x 600 view; the body is
    // 3 m x 1.5 m at 20 pixels per metre: 30 pixels either side vertically, 15 horizontally.
    for (const char* line : {"line 385 270 415 270 0x0000a0\n", "line 415 270 415 330 0x0000a0\n",
                             "line 415 330 385 330 0x0000a0\n", "line 385 330 385 270 0x0000a0\n",
                             "text 10 20 410 210 \"scale 20.0 pixels/m <PGUP,PGDN>\"\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
}

TEST(TraceRun, SetControlsChangeOnlyTheirOwnAndKeysActOnThem) {
    auto state = started_state();
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("set steer -0.3\nset throttle 35\nset brake 12.5\n"
                             "set front_slip 1\nset rear_slip 1\ntick 10\n",
                             commands, error));
    run_commands(*state, commands, nullptr);
    EXPECT_EQ(state->car.steer_angle, -0.3f);
    EXPECT_EQ(state->car.throttle, 35.0f);
    EXPECT_EQ(state->car.brake, 12.5f);
    EXPECT_TRUE(state->front_slip && state->rear_slip);
    // A key then does what it always does: its action from the set value, and the brake and
    // the switches released.
    ASSERT_TRUE(parse_script("tap right\nkey up", commands, error));
    run_commands(*state, commands, nullptr);
    const double step = 3.14159265358979323846 / 32;
    const float one = static_cast<float>(static_cast<double>(-0.3f) + step);
    EXPECT_EQ(state->car.steer_angle, static_cast<float>(static_cast<double>(one) + step));
    EXPECT_EQ(state->car.throttle, 45.0f);
    EXPECT_EQ(state->car.brake, 0.0f);
    EXPECT_FALSE(state->front_slip || state->rear_slip);
}
