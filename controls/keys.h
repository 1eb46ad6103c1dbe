// The key handler: maps a Windows virtual-key code to changes of the shared state.
#pragma once

#include <cstdint>

#include "sim/state.h"

namespace rollvex {

// Virtual-key codes the handler knows (the values of the platform's VK_ constants).
namespace key {
constexpr std::uint32_t space = 0x20;
constexpr std::uint32_t page_up = 0x21;   // VK_PRIOR
constexpr std::uint32_t page_down = 0x22; // VK_NEXT
constexpr std::uint32_t left = 0x25;
constexpr std::uint32_t up = 0x26;
constexpr std::uint32_t right = 0x27;
constexpr std::uint32_t down = 0x28;
constexpr std::uint32_t insert = 0x2D;
constexpr std::uint32_t del = 0x2E;
constexpr std::uint32_t shift = 0x10;
constexpr std::uint32_t escape = 0x1B;
constexpr std::uint32_t f1 = 0x70;
constexpr std::uint32_t f2 = 0x71;
constexpr std::uint32_t f12 = 0x7B;
} // namespace key

// Applies one key event (a press or a release: both count). Every code is valid input; codes
// without an action only release the brake and clear the slip switches. Returns true for Esc,
// which asks the caller to end the program.
bool handle_key(AppState& state, std::uint32_t key_code);

} // namespace rollvex
