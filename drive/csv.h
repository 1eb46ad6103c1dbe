// The trace tool's CSV: the header and one row of the state after a tick. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drive/timing.h"
#include "sim/state.h"

namespace rollvex {

// The header line, with its newline.
const std::string& csv_header();

// Room one row can take: 16 singles of up to 15 characters, 5 doubles of up to 24, two
// 20-digit counts, a 21-character time, two switches, 25 commas and the newline come to 448.
constexpr std::size_t csv_row_max = 512;

// The row after tick number `tick` into out (at least csv_row_max bytes), newline included:
// the tick, its time, then the state's fields; returns the number of bytes written.
std::size_t format_csv_row(char* out, std::uint64_t tick, const AppState& state);

// The time column of a tick: tick / 100 seconds with exactly two decimals ("0.01", "1.00",
// "184467440737095516.15"); returns the end of the text (at most 21 bytes).
char* format_tick_time(char* out, std::uint64_t tick);

} // namespace rollvex
