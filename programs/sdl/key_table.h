// The keyboard as the key handler sees it: SDL's keys turned into Windows virtual-key codes.
#pragma once

#include <cstdint>

#include <SDL_keyboard.h>

namespace rollvex {

// No virtual-key code: the key is not passed on.
constexpr std::uint32_t no_virtual_key = 0;

// The virtual-key code Windows gives in WM_KEYDOWN / WM_KEYUP for the key, or no_virtual_key.
// - Letters follow the layout (the letter the key types, as Windows' VK_A ... VK_Z do); a key
//   that types no Latin letter falls back to its position on a US keyboard.
// - The digit row is VK_0 ... VK_9 by position, whatever the layout types there (as on
//   Windows, where an AZERTY digit row still gives VK_1 ...).
// - Punctuation is VK_OEM_* by the ASCII character the key types, else by its US position.
// - Both Shift keys give VK_SHIFT, both Ctrl keys VK_CONTROL, both Alt keys (AltGr too)
//   VK_MENU: the codes WM_KEYDOWN carries, not the left/right ones.
// - The keypad gives VK_NUMPAD0 ... VK_NUMPAD9 and VK_DECIMAL with Num Lock on, the
//   navigation codes (VK_INSERT, VK_END, ..., VK_CLEAR for 5, VK_DELETE for the point) with
//   it off; keypad Enter is VK_RETURN.
std::uint32_t virtual_key(SDL_Keycode key, SDL_Scancode scancode, bool num_lock);

} // namespace rollvex
