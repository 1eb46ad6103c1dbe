// The keyboard as the key handler sees it: a KeyboardEvent turned into the Windows virtual-key
// code that WM_KEYDOWN / WM_KEYUP carry for the key, or 0 for a key without one.
// - Letters follow the layout (the letter the key types); a key that types no Latin letter
//   falls back to its position on a US keyboard.
// - The digit row is VK_0 ... VK_9 by position, whatever the layout types there.
// - Punctuation is VK_OEM_* by the ASCII character the key types, else by its US position.
// - Both Shift keys give VK_SHIFT, both Ctrl keys VK_CONTROL, both Alt keys (AltGr too)
//   VK_MENU.
// - The keypad gives VK_NUMPAD0 ... VK_NUMPAD9 and VK_DECIMAL with Num Lock on, the navigation
//   codes with it off; keypad Enter is VK_RETURN.
"use strict";

const rollvexKeys = (() => {
    // Keys by position (KeyboardEvent.code): everything but letters, digits, punctuation and
    // the keypad's Num Lock keys.
    const byPosition = {
        Enter: 0x0d, Escape: 0x1b, Backspace: 0x08, Tab: 0x09, Space: 0x20, CapsLock: 0x14,
        PrintScreen: 0x2c, ScrollLock: 0x91, Pause: 0x13, Insert: 0x2d, Home: 0x24,
        PageUp: 0x21, Delete: 0x2e, End: 0x23, PageDown: 0x22, ArrowRight: 0x27,
        ArrowLeft: 0x25, ArrowDown: 0x28, ArrowUp: 0x26, NumLock: 0x90, NumpadDivide: 0x6f,
        NumpadMultiply: 0x6a, NumpadSubtract: 0x6d, NumpadAdd: 0x6b, NumpadEnter: 0x0d,
        NumpadEqual: 0x92, NumpadComma: 0x6c, ContextMenu: 0x5d, Help: 0x2f, Select: 0x29,
        ControlLeft: 0x11, ControlRight: 0x11, ShiftLeft: 0x10, ShiftRight: 0x10,
        AltLeft: 0x12, AltRight: 0x12, MetaLeft: 0x5b, MetaRight: 0x5c, OSLeft: 0x5b,
        OSRight: 0x5c, Sleep: 0x5f, IntlRo: 0xe2, IntlYen: 0xdc, Convert: 0x1c,
        NonConvert: 0x1d, KanaMode: 0x15, Lang1: 0x15, Lang2: 0x19, AudioVolumeMute: 0xad,
        AudioVolumeDown: 0xae, AudioVolumeUp: 0xaf, MediaTrackNext: 0xb0,
        MediaTrackPrevious: 0xb1, MediaStop: 0xb2, MediaPlayPause: 0xb3, LaunchMail: 0xb4,
        MediaSelect: 0xb5, LaunchApp1: 0xb6, LaunchApp2: 0xb7, BrowserSearch: 0xaa,
        BrowserHome: 0xac, BrowserBack: 0xa6, BrowserForward: 0xa7, BrowserStop: 0xa9,
        BrowserRefresh: 0xa8, BrowserFavorites: 0xab,
        // Punctuation by US position, for a key whose character is not one of these.
        Semicolon: 0xba, Equal: 0xbb, Comma: 0xbc, Minus: 0xbd, Period: 0xbe, Slash: 0xbf,
        Backquote: 0xc0, BracketLeft: 0xdb, Backslash: 0xdc, BracketRight: 0xdd,
        Quote: 0xde, IntlBackslash: 0xe2,
    };
    // Punctuation by the character the key types without Shift, as on a US keyboard.
    const byCharacter = {
        ";": 0xba, "=": 0xbb, ",": 0xbc, "-": 0xbd, ".": 0xbe, "/": 0xbf, "`": 0xc0,
        "[": 0xdb, "\\": 0xdc, "]": 0xdd, "'": 0xde,
    };
    // The keypad's digits and point with Num Lock off: Insert, End, Down, Page Down, Left,
    // Clear, Right, Home, Up, Page Up, then Delete for the point.
    const keypadNumLockOff = [0x2d, 0x23, 0x28, 0x22, 0x25, 0x0c, 0x27, 0x24, 0x26, 0x21];

    // The names trace scripts give the keys with an action, and their codes: the page's
    // buttons and the gamepad send these.
    const named = {
        up: 0x26, down: 0x28, left: 0x25, right: 0x27, shift: 0x10, space: 0x20, insert: 0x2d,
        delete: 0x2e, f1: 0x70, f2: 0x71, f12: 0x7b, pgup: 0x21, pgdn: 0x22, esc: 0x1b,
    };

    function virtualKey(event) {
        const code = event.code || "";
        const numLock = event.getModifierState ? event.getModifierState("NumLock") : true;
        let m = /^Numpad([0-9])$/.exec(code);
        if (m) {
            const digit = Number(m[1]);
            return numLock ? 0x60 + digit : keypadNumLockOff[digit];
        }
        if (code === "NumpadDecimal") {
            return numLock ? 0x6e : 0x2e;
        }
        m = /^Digit([0-9])$/.exec(code);
        if (m) {
            return 0x30 + Number(m[1]);
        }
        m = /^F([0-9]{1,2})$/.exec(code);
        if (m && Number(m[1]) >= 1 && Number(m[1]) <= 24) {
            return 0x70 + Number(m[1]) - 1;
        }
        const typed = typeof event.key === "string" ? event.key.toLowerCase() : "";
        if (/^[a-z]$/.test(typed)) {
            return 0x41 + typed.charCodeAt(0) - 0x61;
        }
        if (Object.prototype.hasOwnProperty.call(byCharacter, typed)) {
            return byCharacter[typed];
        }
        m = /^Key([A-Z])$/.exec(code);
        if (m) {
            return m[1].charCodeAt(0);
        }
        return Object.prototype.hasOwnProperty.call(byPosition, code) ? byPosition[code] : 0;
    }

    const actionCodes = new Set(Object.values(named));

    return { virtualKey, named, actionCodes };
})();
