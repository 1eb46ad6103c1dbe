// The trace tool's CSV: the header and one row of the state after a tick. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/state.h"

// The header line, with its newline.
const std::string& csv_header();

// Room one row can take: 16 singles of up to 15 characters, 5 doubles of up to 24, two
// 20-digit counts, two switches, 24 commas and the newline come to 426.
constexpr std::size_t csv_row_max = 512;

// The row after tick number `tick` into out (at least csv_row_max bytes), newline included;
// returns the number of bytes written.
std::size_t format_csv_row(char* out, std::uint64_t tick, const AppState& state);
