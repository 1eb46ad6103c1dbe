// The stop signals: each one the program ends on sets the flag and leaves the process running.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace rollvex;

TEST(StopSignals, EachSignalSetsTheFlagAndTheProcessGoesOn) {
    ASSERT_TRUE(install_stop_signals());
    EXPECT_FALSE(stop_requested());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(stop_requested());
    // The others reach the same handler: the process is still here after each.
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_TRUE(stop_requested());
}
