// The key table against the codes Windows gives for the same keys.
#include <cstdint>

#include <gtest/gtest.h>

#include "programs/sdl/key_table.h"

using namespace rollvex;

namespace {

struct KeyCase {
    const char* what;
    SDL_Keycode key;
    SDL_Scancode scancode;
    bool num_lock;
    std::uint32_t expected;
};

// SDL gives a keycode from the layout and a scancode from the position; Windows a
// virtual-key code that follows the layout for letters only.
const KeyCase cases[] = {
    {"A on a US layout", SDLK_a, SDL_SCANCODE_A, false, 0x41},
    {"Z", SDLK_z, SDL_SCANCODE_Z, false, 0x5A},
    {"AZERTY: the key at US Q types a", SDLK_a, SDL_SCANCODE_Q, false, 0x41},
    {"AZERTY: the key at US ; types m", SDLK_m, SDL_SCANCODE_SEMICOLON, false, 0x4D},
    {"Cyrillic letter at US F: VK_F by position", 0x0430, SDL_SCANCODE_F, false, 0x46},
    {"1", SDLK_1, SDL_SCANCODE_1, false, 0x31},
    {"0", SDLK_0, SDL_SCANCODE_0, false, 0x30},
    {"AZERTY digit row types &: still VK_1", SDLK_AMPERSAND, SDL_SCANCODE_1, false, 0x31},
    {"AZERTY digit row types -: still VK_6", SDLK_MINUS, SDL_SCANCODE_6, false, 0x36},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, false, 0x70},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, false, 0x7B},
    {"F13", SDLK_F13, SDL_SCANCODE_F13, false, 0x7C},
    {"F24", SDLK_F24, SDL_SCANCODE_F24, false, 0x87},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, false, 0x26},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, false, 0x28},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, false, 0x25},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, false, 0x27},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, false, 0x2D},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, false, 0x2E},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, false, 0x24},
    {"End", SDLK_END, SDL_SCANCODE_END, false, 0x23},
    {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, false, 0x21},
    {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, 0x22},
    {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, 0x10},
    {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, 0x10},
    {"left Ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, 0x11},
    {"right Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, 0x11},
    {"left Alt", SDLK_LALT, SDL_SCANCODE_LALT, false, 0x12},
    {"AltGr", SDLK_RALT, SDL_SCANCODE_RALT, false, 0x12},
    {"left Windows key", SDLK_LGUI, SDL_SCANCODE_LGUI, false, 0x5B},
    {"right Windows key", SDLK_RGUI, SDL_SCANCODE_RGUI, false, 0x5C},
    {"Apps", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, false, 0x5D},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, false, 0x20},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 0x1B},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, false, 0x09},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, false, 0x0D},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, 0x08},
    {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, false, 0x14},
    {"Print Screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, false, 0x2C},
    {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, false, 0x13},
    {"Scroll Lock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, false, 0x91},
    {"Num Lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, true, 0x90},
    {"; VK_OEM_1", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, 0xBA},
    {"= VK_OEM_PLUS", SDLK_EQUALS, SDL_SCANCODE_EQUALS, false, 0xBB},
    {", VK_OEM_COMMA", SDLK_COMMA, SDL_SCANCODE_COMMA, false, 0xBC},
    {"- VK_OEM_MINUS", SDLK_MINUS, SDL_SCANCODE_MINUS, false, 0xBD},
    {". VK_OEM_PERIOD", SDLK_PERIOD, SDL_SCANCODE_PERIOD, false, 0xBE},
    {"/ VK_OEM_2", SDLK_SLASH, SDL_SCANCODE_SLASH, false, 0xBF},
    {"` VK_OEM_3", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, false, 0xC0},
    {"[ VK_OEM_4", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, false, 0xDB},
    {"\\ VK_OEM_5", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, false, 0xDC},
    {"] VK_OEM_6", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, false, 0xDD},
    {"' VK_OEM_7", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, false, 0xDE},
    {"ISO key beside left Shift: VK_OEM_102", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, false, 0xE2},
    {"German sharp s at US -: VK_OEM_MINUS by position", 0xDF, SDL_SCANCODE_MINUS, false, 0xBD},
    {"keypad 0, Num Lock on", SDLK_KP_0, SDL_SCANCODE_KP_0, true, 0x60},
    {"keypad 5, Num Lock on", SDLK_KP_5, SDL_SCANCODE_KP_5, true, 0x65},
    {"keypad 9, Num Lock on", SDLK_KP_9, SDL_SCANCODE_KP_9, true, 0x69},
    {"keypad point, Num Lock on", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, 0x6E},
    {"keypad 0, Num Lock off: Insert", SDLK_KP_0, SDL_SCANCODE_KP_0, false, 0x2D},
    {"keypad 1, Num Lock off: End", SDLK_KP_1, SDL_SCANCODE_KP_1, false, 0x23},
    {"keypad 2, Num Lock off: Down", SDLK_KP_2, SDL_SCANCODE_KP_2, false, 0x28},
    {"keypad 5, Num Lock off: Clear", SDLK_KP_5, SDL_SCANCODE_KP_5, false, 0x0C},
    {"keypad 8, Num Lock off: Up", SDLK_KP_8, SDL_SCANCODE_KP_8, false, 0x26},
    {"keypad 9, Num Lock off: Page Up", SDLK_KP_9, SDL_SCANCODE_KP_9, false, 0x21},
    {"keypad point, Num Lock off: Delete", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, 0x2E},
    {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, true, 0x6A},
    {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, false, 0x6B},
    {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, true, 0x6D},
    {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, false, 0x6F},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, true, 0x0D},
    {"volume up", SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, false, 0xAF},
    {"no such key", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, no_virtual_key},
    {"a key Windows has no code for", SDLK_KP_XOR, SDL_SCANCODE_KP_XOR, false, no_virtual_key},
};

TEST(KeyTable, GivesTheCodesWindowsGives) {
    for (const KeyCase& c : cases) {
        EXPECT_EQ(virtual_key(c.key, c.scancode, c.num_lock), c.expected) << c.what;
    }
}

// Every scancode SDL knows, by position alone, maps to a code Windows can give (1 ... 0xFE) or
// to none, and the keys the handler acts on are each reached by exactly one scancode with Num
// Lock on (Shift by two).
TEST(KeyTable, EveryScancodeGivesAValidCodeAndTheHandlersKeysAreReached) {
    int reached[256] = {};
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        const auto scancode = static_cast<SDL_Scancode>(s);
        for (bool num_lock : {false, true}) {
            const std::uint32_t code = virtual_key(SDLK_UNKNOWN, scancode, num_lock);
            ASSERT_LE(code, 0xFEu) << "scancode " << s;
            if (num_lock) {
                ++reached[code];
            }
        }
    }
    EXPECT_EQ(reached[0x10], 2); // both Shift keys
    for (std::uint32_t code : {0x20u, 0x21u, 0x22u, 0x25u, 0x26u, 0x27u, 0x28u, 0x2Du, 0x2Eu, 0x1Bu,
                               0x70u, 0x71u, 0x7Bu}) {
        EXPECT_EQ(reached[code], 1) << "code 0x" << std::hex << code;
    }
}

} // namespace
