// The pace and the picture sizes every program shares: the timer's period, the simulated
// ticks per second, the picture's default and largest sides and the video's frame rate.
#pragma once

#include <cstdint>

namespace rollvex {

// The timer event's period: one tick of 0.01 s (sim/tick.h) every 16 ms of real time, so
// simulated time runs at 0.625 of real time.
constexpr unsigned frame_period_ms = 16;
constexpr std::uint64_t frame_period_us = std::uint64_t{frame_period_ms} * 1000;

// Simulated ticks per second of simulated time: the step is 1/100 s. The CSV's time column is
// tick / 100 written as an exact decimal, so that it never shows the binary rounding of
// tick * 0.01.
constexpr unsigned ticks_per_second = 100;

// The picture's size when none is asked for: the window's opening client area, and the trace
// tool's --png and --video frame.
constexpr int default_picture_width = 800;
constexpr int default_picture_height = 600;

// Largest picture width or height, in pixels: four times a large monitor, and small enough
// that every pixel coordinate of the picture stays far inside an int.
constexpr int max_frame_side = 16384;

// Video frames per second: one per tick at one tick per 16 ms. Text, as both the encoder's
// command line and the help take it.
constexpr const char* video_frame_rate = "62.5";
static_assert(frame_period_ms == 16, "video_frame_rate is 1000 / frame_period_ms");

} // namespace rollvex
