// The table from SDL scancodes and keycodes to Windows virtual-key codes.
#include "programs/sdl/key_table.h"

#include <cstddef>

namespace rollvex {

namespace {

// Windows virtual-key codes (the values of the VK_ constants in the platform's headers).
namespace vk {
constexpr std::uint32_t cancel = 0x03, back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D;
constexpr std::uint32_t shift = 0x10, control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14;
constexpr std::uint32_t kana = 0x15, hanja = 0x19, escape = 0x1B, convert = 0x1C;
constexpr std::uint32_t nonconvert = 0x1D, space = 0x20, prior = 0x21, next = 0x22, end = 0x23;
constexpr std::uint32_t home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr std::uint32_t select = 0x29, execute = 0x2B, snapshot = 0x2C, insert = 0x2D;
constexpr std::uint32_t del = 0x2E, help = 0x2F, digit0 = 0x30, letter_a = 0x41;
constexpr std::uint32_t lwin = 0x5B, rwin = 0x5C, apps = 0x5D, sleep = 0x5F, numpad0 = 0x60;
constexpr std::uint32_t multiply = 0x6A, add = 0x6B, separator = 0x6C, subtract = 0x6D;
constexpr std::uint32_t decimal = 0x6E, divide = 0x6F, f1 = 0x70, f13 = 0x7C;
constexpr std::uint32_t numlock = 0x90, oem_nec_equal = 0x92, scroll = 0x91;
constexpr std::uint32_t browser_back = 0xA6, browser_forward = 0xA7, browser_refresh = 0xA8;
constexpr std::uint32_t browser_stop = 0xA9, browser_search = 0xAA, browser_favorites = 0xAB;
constexpr std::uint32_t browser_home = 0xAC, volume_mute = 0xAD, volume_down = 0xAE;
constexpr std::uint32_t volume_up = 0xAF, media_next = 0xB0, media_prev = 0xB1;
constexpr std::uint32_t media_stop = 0xB2, media_play_pause = 0xB3, launch_mail = 0xB4;
constexpr std::uint32_t launch_media = 0xB5, launch_app1 = 0xB6, launch_app2 = 0xB7;
constexpr std::uint32_t oem_1 = 0xBA, oem_plus = 0xBB, oem_comma = 0xBC, oem_minus = 0xBD;
constexpr std::uint32_t oem_period = 0xBE, oem_2 = 0xBF, oem_3 = 0xC0, oem_4 = 0xDB;
constexpr std::uint32_t oem_5 = 0xDC, oem_6 = 0xDD, oem_7 = 0xDE, oem_102 = 0xE2;
constexpr std::uint32_t crsel = 0xF7, exsel = 0xF8;
} // namespace vk

struct ScancodeKey {
    SDL_Scancode scancode;
    std::uint32_t code;
};

// Keys named by their position: everything but letters, the digit row, punctuation and the
// keypad's Num Lock keys, which need more than their position.
constexpr ScancodeKey by_position[] = {
    {SDL_SCANCODE_RETURN, vk::enter},
    {SDL_SCANCODE_RETURN2, vk::enter},
    {SDL_SCANCODE_ESCAPE, vk::escape},
    {SDL_SCANCODE_BACKSPACE, vk::back},
    {SDL_SCANCODE_TAB, vk::tab},
    {SDL_SCANCODE_SPACE, vk::space},
    {SDL_SCANCODE_CAPSLOCK, vk::capital},
    {SDL_SCANCODE_PRINTSCREEN, vk::snapshot},
    {SDL_SCANCODE_SCROLLLOCK, vk::scroll},
    {SDL_SCANCODE_PAUSE, vk::pause},
    {SDL_SCANCODE_INSERT, vk::insert},
    {SDL_SCANCODE_HOME, vk::home},
    {SDL_SCANCODE_PAGEUP, vk::prior},
    {SDL_SCANCODE_DELETE, vk::del},
    {SDL_SCANCODE_END, vk::end},
    {SDL_SCANCODE_PAGEDOWN, vk::next},
    {SDL_SCANCODE_RIGHT, vk::right},
    {SDL_SCANCODE_LEFT, vk::left},
    {SDL_SCANCODE_DOWN, vk::down},
    {SDL_SCANCODE_UP, vk::up},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::numlock},
    {SDL_SCANCODE_KP_DIVIDE, vk::divide},
    {SDL_SCANCODE_KP_MULTIPLY, vk::multiply},
    {SDL_SCANCODE_KP_MINUS, vk::subtract},
    {SDL_SCANCODE_KP_PLUS, vk::add},
    {SDL_SCANCODE_KP_ENTER, vk::enter},
    {SDL_SCANCODE_KP_EQUALS, vk::oem_nec_equal},
    {SDL_SCANCODE_KP_COMMA, vk::separator},
    {SDL_SCANCODE_SEPARATOR, vk::separator},
    {SDL_SCANCODE_APPLICATION, vk::apps},
    {SDL_SCANCODE_MENU, vk::apps},
    {SDL_SCANCODE_EXECUTE, vk::execute},
    {SDL_SCANCODE_HELP, vk::help},
    {SDL_SCANCODE_SELECT, vk::select},
    {SDL_SCANCODE_CANCEL, vk::cancel},
    {SDL_SCANCODE_CLEAR, vk::clear},
    {SDL_SCANCODE_CRSEL, vk::crsel},
    {SDL_SCANCODE_EXSEL, vk::exsel},
    {SDL_SCANCODE_LCTRL, vk::control},
    {SDL_SCANCODE_RCTRL, vk::control},
    {SDL_SCANCODE_LSHIFT, vk::shift},
    {SDL_SCANCODE_RSHIFT, vk::shift},
    {SDL_SCANCODE_LALT, vk::menu},
    {SDL_SCANCODE_RALT, vk::menu},
    {SDL_SCANCODE_LGUI, vk::lwin},
    {SDL_SCANCODE_RGUI, vk::rwin},
    {SDL_SCANCODE_SLEEP, vk::sleep},
    {SDL_SCANCODE_INTERNATIONAL1, vk::oem_102}, // Ro, beside the right Shift
    {SDL_SCANCODE_INTERNATIONAL3, vk::oem_5},   // Yen
    {SDL_SCANCODE_INTERNATIONAL4, vk::convert},
    {SDL_SCANCODE_INTERNATIONAL5, vk::nonconvert},
    {SDL_SCANCODE_LANG1, vk::kana}, // Hangul / English
    {SDL_SCANCODE_LANG2, vk::hanja},
    {SDL_SCANCODE_MUTE, vk::volume_mute},
    {SDL_SCANCODE_AUDIOMUTE, vk::volume_mute},
    {SDL_SCANCODE_VOLUMEDOWN, vk::volume_down},
    {SDL_SCANCODE_VOLUMEUP, vk::volume_up},
    {SDL_SCANCODE_AUDIONEXT, vk::media_next},
    {SDL_SCANCODE_AUDIOPREV, vk::media_prev},
    {SDL_SCANCODE_AUDIOSTOP, vk::media_stop},
    {SDL_SCANCODE_AUDIOPLAY, vk::media_play_pause},
    {SDL_SCANCODE_MAIL, vk::launch_mail},
    {SDL_SCANCODE_MEDIASELECT, vk::launch_media},
    {SDL_SCANCODE_COMPUTER, vk::launch_app1},
    {SDL_SCANCODE_CALCULATOR, vk::launch_app2},
    {SDL_SCANCODE_AC_SEARCH, vk::browser_search},
    {SDL_SCANCODE_AC_HOME, vk::browser_home},
    {SDL_SCANCODE_AC_BACK, vk::browser_back},
    {SDL_SCANCODE_AC_FORWARD, vk::browser_forward},
    {SDL_SCANCODE_AC_STOP, vk::browser_stop},
    {SDL_SCANCODE_AC_REFRESH, vk::browser_refresh},
    {SDL_SCANCODE_AC_BOOKMARKS, vk::browser_favorites},
    // Punctuation by US position, for a key whose character is not one of these.
    {SDL_SCANCODE_SEMICOLON, vk::oem_1},
    {SDL_SCANCODE_EQUALS, vk::oem_plus},
    {SDL_SCANCODE_COMMA, vk::oem_comma},
    {SDL_SCANCODE_MINUS, vk::oem_minus},
    {SDL_SCANCODE_PERIOD, vk::oem_period},
    {SDL_SCANCODE_SLASH, vk::oem_2},
    {SDL_SCANCODE_GRAVE, vk::oem_3},
    {SDL_SCANCODE_LEFTBRACKET, vk::oem_4},
    {SDL_SCANCODE_BACKSLASH, vk::oem_5},
    {SDL_SCANCODE_RIGHTBRACKET, vk::oem_6},
    {SDL_SCANCODE_APOSTROPHE, vk::oem_7},
    {SDL_SCANCODE_NONUSHASH, vk::oem_7},        // '#' beside Enter on ISO keyboards
    {SDL_SCANCODE_NONUSBACKSLASH, vk::oem_102}, // '<' beside the left Shift on ISO keyboards
};

struct CharacterKey {
    SDL_Keycode key;
    std::uint32_t code;
};

// Punctuation by the character the key types without Shift, as on a US keyboard.
constexpr CharacterKey by_character[] = {
    {SDLK_SEMICOLON, vk::oem_1},    {SDLK_EQUALS, vk::oem_plus},   {SDLK_COMMA, vk::oem_comma},
    {SDLK_MINUS, vk::oem_minus},    {SDLK_PERIOD, vk::oem_period}, {SDLK_SLASH, vk::oem_2},
    {SDLK_BACKQUOTE, vk::oem_3},    {SDLK_LEFTBRACKET, vk::oem_4}, {SDLK_BACKSLASH, vk::oem_5},
    {SDLK_RIGHTBRACKET, vk::oem_6}, {SDLK_QUOTE, vk::oem_7},
};

// The keypad's digits and point, 0 ... 9 then the point: with Num Lock on, and off.
constexpr SDL_Scancode keypad[] = {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1,     SDL_SCANCODE_KP_2,
                                   SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,     SDL_SCANCODE_KP_5,
                                   SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7,     SDL_SCANCODE_KP_8,
                                   SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_PERIOD};
constexpr std::uint32_t keypad_num_lock_off[] = {vk::insert, vk::end,   vk::down,  vk::next,
                                                 vk::left,   vk::clear, vk::right, vk::home,
                                                 vk::up,     vk::prior, vk::del};
constexpr std::size_t keypad_count = sizeof keypad / sizeof keypad[0];

} // namespace

std::uint32_t virtual_key(SDL_Keycode key, SDL_Scancode scancode, bool num_lock) {
    for (std::size_t i = 0; i < keypad_count; ++i) {
        if (keypad[i] == scancode) {
            if (!num_lock) {
                return keypad_num_lock_off[i];
            }
            return i < 10 ? vk::numpad0 + static_cast<std::uint32_t>(i) : vk::decimal;
        }
    }
    // The digit row: SDL numbers it 1 ... 9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return scancode == SDL_SCANCODE_0
                   ? vk::digit0
                   : vk::digit0 + 1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return vk::f1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1);
    }
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        return vk::f13 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F13);
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        return vk::letter_a + static_cast<std::uint32_t>(key - SDLK_a);
    }
    for (const CharacterKey& k : by_character) {
        if (k.key == key) {
            return k.code;
        }
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return vk::letter_a + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_A);
    }
    for (const ScancodeKey& k : by_position) {
        if (k.scancode == scancode) {
            return k.code;
        }
    }
    return no_virtual_key;
}

} // namespace rollvex
