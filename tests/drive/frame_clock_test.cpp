// The timer's schedule: one event per 16 ms, none made up after a stall.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "drive/frame_clock.h"

using namespace rollvex;

namespace {

// The events a loop waking at the given times takes.
std::vector<std::uint64_t> events_at(const std::vector<std::uint64_t>& wakes) {
    FrameClock clock;
    start_frame_clock(clock, 0);
    std::vector<std::uint64_t> taken;
    for (std::uint64_t t : wakes) {
        while (take_frame_event(clock, t)) {
            taken.push_back(t);
        }
    }
    return taken;
}

TEST(FrameClock, WakingUpLateByTheRoundingAndALittleKeepsTheSixteenMillisecondSchedule) {
    // A loop that sleeps as frame_wait_ms says (whole milliseconds, rounded up), waking up
    // 0.7 ms after that each time: one event per wake, the deadlines staying on multiples of
    // 16 ms, so 62 or 63 events a second.
    FrameClock clock;
    start_frame_clock(clock, 0);
    std::uint64_t now = 0;
    int events = 0;
    while (now < 1'000'000) {
        now += std::uint64_t{frame_wait_ms(clock, now)} * 1000 + 700;
        if (take_frame_event(clock, now)) {
            ++events;
            EXPECT_EQ(clock.due_us % frame_period_us, 0u) << "at " << now;
        }
    }
    EXPECT_GE(events, 62);
    EXPECT_LE(events, 63);
}

TEST(FrameClock, AStallGivesOneEventNotABurst) {
    // On time at 16 and 32 ms, then nothing until 500 ms: one event there, the next 14 ms
    // later (a period less the slack), not the 28 missed ones.
    const auto taken = events_at({16'000, 32'000, 500'000, 513'999, 514'000, 530'000});
    EXPECT_EQ(taken, (std::vector<std::uint64_t>{16'000, 32'000, 500'000, 514'000, 530'000}));
}

TEST(FrameClock, NeverMoreThanOneEventPerPeriodWhateverTheWakeUps) {
    // Woken every 0.1 ms for 2 s: events exactly every 16 ms.
    std::vector<std::uint64_t> wakes;
    for (std::uint64_t t = 0; t <= 2'000'000; t += 100) {
        wakes.push_back(t);
    }
    const auto taken = events_at(wakes);
    ASSERT_EQ(taken.size(), 2'000'000 / frame_period_us);
    for (std::size_t i = 1; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i] - taken[i - 1], frame_period_us);
    }
}

TEST(FrameClock, WaitsAreRoundedUpSoThatAWakeIsNeverEarly) {
    FrameClock clock;
    start_frame_clock(clock, 1'000);
    EXPECT_EQ(frame_wait_ms(clock, 1'000), 16u);
    EXPECT_EQ(frame_wait_ms(clock, 1'001), 16u); // 15.999 ms
    EXPECT_EQ(frame_wait_ms(clock, 16'000), 1u);
    EXPECT_EQ(frame_wait_ms(clock, 16'999), 1u);
    EXPECT_EQ(frame_wait_ms(clock, 17'000), 0u);
    EXPECT_EQ(frame_wait_ms(clock, 90'000), 0u);
}

} // namespace
