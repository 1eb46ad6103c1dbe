// The session files: what the window records replays through the trace tool's own run to the
// same rows.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/keys.h"
#include "drive/run.h"
#include "drive/script_file.h"
#include "drive/session_files.h"
#include "drive/timer_event.h"
#include "tests/started_state.h"
#include "tests/temp_files.h"

using namespace rollvex;

namespace {

std::string temp_path(const char* name) {
    return ::testing::TempDir() + "rollvex_sdl_" + name;
}

// What a window's timer events and keys do, written as the window writes them.
struct Window {
    std::unique_ptr<AppState> state = started_state();
    DrawingSurface frame;
    SessionFiles files;
    bool key(std::uint32_t code) {
        record_key(files, code);
        return handle_key(*state, code);
    }
    void timer(int width, int height) {
        if (run_timer_event(*state, frame, width, height)) {
            record_tick(files, *state);
        }
    }
};

TEST(Session, TheRecordingReplaysThroughTheTraceRunToTheSameRows) {
    const std::string script = temp_path("session.script");
    const std::string csv = temp_path("session.csv");
    Window w;
    std::string message;
    ASSERT_TRUE(open_session_files(w.files, script, csv, message)) << message;
    // Named keys, a code without a name, ticks in runs, and minimised time without ticks.
    for (int i = 0; i < 5; ++i) {
        w.timer(800, 600);
    }
    w.key(key::up);
    w.key(key::up);
    w.key(0x41);
    w.timer(800, 600);
    w.key(key::right);
    w.timer(0, 0);
    w.timer(0, 0);
    w.key(key::shift);
    for (int i = 0; i < 3; ++i) {
        w.timer(640, 480);
    }
    ASSERT_TRUE(w.key(key::escape));
    ASSERT_TRUE(commit_session_files(w.files, message)) << message;

    EXPECT_EQ(read_file(script), "# A session of the rollvex window, for rollvex-trace.\n"
                                 "tick 5\nkey up\nkey up\nkey 0x41\ntick 1\nkey right\n"
                                 "key shift\ntick 3\nkey esc\n");
    std::vector<Command> commands;
    ASSERT_TRUE(read_script_file(script, commands, message)) << message;
    std::unique_ptr<AppState> traced = started_state();
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    OutputBuffer rows;
    open_output(rows, out);
    const RunResult run = run_commands(*traced, commands, &rows);
    ASSERT_TRUE(finish_output(rows));
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.ticks, 9u);
    const std::string trace_rows = contents(out);
    std::fclose(out);
    EXPECT_EQ(trace_rows, read_file(csv));
    std::remove(script.c_str());
    std::remove(csv.c_str());
}

TEST(Session, NothingStandsUnderTheNamesUntilCommitAndAbandonLeavesNothing) {
    const std::string script = temp_path("abandon.script");
    const std::string csv = temp_path("abandon.csv");
    std::remove(script.c_str());
    std::remove(csv.c_str());
    Window w;
    std::string message;
    ASSERT_TRUE(open_session_files(w.files, script, csv, message)) << message;
    w.timer(100, 100);
    EXPECT_EQ(std::fopen(script.c_str(), "rb"), nullptr);
    abandon_session_files(w.files);
    EXPECT_EQ(std::fopen(script.c_str(), "rb"), nullptr);
    EXPECT_EQ(std::fopen(csv.c_str(), "rb"), nullptr);
    EXPECT_EQ(std::fopen(w.files.script.staging_path.c_str(), "rb"), nullptr);
}

TEST(Session, AnUnwritableNameIsRefusedAndTheOtherFileIsNotLeftBehind) {
    const std::string script = temp_path("refused.script");
    Window w;
    std::string message;
    EXPECT_FALSE(open_session_files(w.files, script, temp_path("no-folder/x.csv"), message));
    EXPECT_NE(message.find("no-folder/x.csv"), std::string::npos) << message;
    EXPECT_EQ(std::fopen(w.files.script.staging_path.c_str(), "rb"), nullptr);

    // A folder's name fails at the start, not at the rename after the session.
    SessionFiles folder;
    EXPECT_FALSE(open_session_files(folder, "", ::testing::TempDir(), message));
    EXPECT_NE(message.find("is a folder"), std::string::npos) << message;
}

TEST(ScriptFile, FaultsNameTheFileAndTheLine) {
    const std::string path = temp_path("bad.script");
    write_file(path, "tick 2\nkey up\ntap nokey\n");
    std::vector<Command> commands;
    std::string message;
    EXPECT_FALSE(read_script_file(path, commands, message));
    EXPECT_EQ(message.rfind(path + ":3: ", 0), 0u) << message;
    EXPECT_FALSE(read_script_file(temp_path("absent.script"), commands, message));
    EXPECT_NE(message.find("cannot open"), std::string::npos) << message;
    EXPECT_FALSE(read_script_file(::testing::TempDir(), commands, message));
    EXPECT_NE(message.find("cannot read"), std::string::npos) << message;
    std::remove(path.c_str());
}

} // namespace
