// When the 16 ms timer event is due. Pure arithmetic on a microsecond clock, so that the pacing
// is the same on every platform and can be checked without waiting.
#pragma once

#include <cstdint>

#include "drive/timing.h"

namespace rollvex {

// How late an event may be and still keep the schedule: waits are whole milliseconds rounded
// up (up to 1 ms late) and the system wakes a process a fraction of a millisecond after that.
// Later than this, the schedule starts again from the event, as Windows coalesces a late
// WM_TIMER instead of queueing the missed ones.
constexpr std::uint64_t frame_slack_us = 2'000;

struct FrameClock {
    std::uint64_t due_us = 0; // when the next event is due
};

// The first event one period after now.
void start_frame_clock(FrameClock& clock, std::uint64_t now_us);

// True when an event is due at now; the deadline then moves on by one period, or to one period
// after now less the slack when the event is later than the slack. So events never come faster
// than one per period on average, never two closer than a period less the slack, and a long
// stall (a dragged window, a stopped process) is followed by one event, not a burst.
bool take_frame_event(FrameClock& clock, std::uint64_t now_us);

// Whole milliseconds to wait from now until the next event is due, rounded up; 0 when due.
std::uint32_t frame_wait_ms(const FrameClock& clock, std::uint64_t now_us);

} // namespace rollvex
