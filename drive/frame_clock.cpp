// The timer's schedule.
#include "drive/frame_clock.h"

namespace rollvex {

void start_frame_clock(FrameClock& clock, std::uint64_t now_us) {
    clock.due_us = now_us + frame_period_us;
}

bool take_frame_event(FrameClock& clock, std::uint64_t now_us) {
    if (now_us < clock.due_us) {
        return false;
    }
    const std::uint64_t on_schedule = clock.due_us + frame_period_us;
    const std::uint64_t restarted = now_us + frame_period_us - frame_slack_us;
    clock.due_us = on_schedule > restarted ? on_schedule : restarted;
    return true;
}

std::uint32_t frame_wait_ms(const FrameClock& clock, std::uint64_t now_us) {
    if (now_us >= clock.due_us) {
        return 0;
    }
    return static_cast<std::uint32_t>((clock.due_us - now_us + 999) / 1000);
}

} // namespace rollvex
