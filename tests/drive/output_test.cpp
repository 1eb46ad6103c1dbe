// The buffered output: long text arrives whole, a full device is a failure with its reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drive/run.h"
#include "tests/started_state.h"
#include "tests/temp_files.h"

using namespace rollvex;

TEST(TraceOutput, TextLongerThanTheBufferArrivesWhole) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputBuffer out;
    open_output(out, file);
    std::string big;
    for (std::size_t i = 0; big.size() < 2 * output_buffer_bytes + 123; ++i) {
        big += std::to_string(i) + "\n";
    }
    output_text(out, "head\n");
    output_text(out, big);
    char* room = output_room(out, 4);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "end\n", 4);
    output_commit(out, 4);
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(contents(file), "head\n" + big + "end\n");
    std::fclose(file);
}

TEST(TraceOutput, AFullDeviceIsAFailureWithItsReason) {
#ifdef _WIN32
    GTEST_SKIP() << "no /dev/full on this system";
#endif
    std::FILE* file = std::fopen("/dev/full", "wb");
    if (file == nullptr) {
        GTEST_SKIP() << "no /dev/full on this system";
    }
    OutputBuffer out;
    open_output(out, file);
    auto state = started_state();
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script("tick 100000000", commands, error));
    RunResult result = run_commands(*state, commands, &out);
    // The run stops at the first failed write instead of ticking on for nothing.
    EXPECT_LT(result.ticks, 100000u);
    EXPECT_FALSE(finish_output(out));
    EXPECT_EQ(out.error, ENOSPC);
    std::fclose(file);
}
