#!/usr/bin/env node
// The page's keyboard table (web/page/keys.js): KeyboardEvents of several layouts and Num Lock
// states against the virtual-key codes Windows gives for them, and the named keys the buttons
// and the gamepad send against the trace tool's names (the same frame for the name and for the
// code). Usage: keys_test.js TRACE_TOOL
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const vm = require("vm");
const { execFileSync } = require("child_process");

const tracer = process.argv[2];
if (!tracer) {
    console.error("usage: keys_test.js TRACE_TOOL");
    process.exit(2);
}
const context = vm.createContext({ Object, Set });
vm.runInContext(fs.readFileSync(path.join(__dirname, "../../web/page/keys.js"), "utf8") +
    "\nthis.keys = rollvexKeys;", context);
const keys = context.keys;

// [what, KeyboardEvent.code, KeyboardEvent.key, Num Lock, the virtual-key code]
const cases = [
    ["letter, US", "KeyA", "a", true, 0x41],
    ["letter with Shift", "KeyB", "B", true, 0x42],
    ["letter by layout (AZERTY A on the Q key)", "KeyQ", "a", true, 0x41],
    ["no Latin letter: by position", "KeyA", "ф", true, 0x41],
    ["digit row by position (AZERTY 1 types &)", "Digit1", "&", true, 0x31],
    ["digit 0", "Digit0", "0", true, 0x30],
    ["keypad 5 with Num Lock", "Numpad5", "5", true, 0x65],
    ["keypad 5 without Num Lock: Clear", "Numpad5", "Clear", false, 0x0c],
    ["keypad 0 without Num Lock: Insert", "Numpad0", "Insert", false, 0x2d],
    ["keypad point with Num Lock", "NumpadDecimal", ".", true, 0x6e],
    ["keypad point without Num Lock: Delete", "NumpadDecimal", "Delete", false, 0x2e],
    ["keypad Enter", "NumpadEnter", "Enter", true, 0x0d],
    ["right Shift", "ShiftRight", "Shift", true, 0x10],
    ["left Ctrl", "ControlLeft", "Control", true, 0x11],
    ["AltGr", "AltRight", "AltGraph", true, 0x12],
    ["F1", "F1", "F1", true, 0x70],
    ["F12", "F12", "F12", true, 0x7b],
    ["F24", "F24", "F24", true, 0x87],
    ["punctuation by character (AZERTY ; on the comma key)", "Comma", ";", true, 0xba],
    ["punctuation by position when the character is another", "Semicolon", "ñ", true, 0xba],
    ["punctuation with Shift: by position", "Semicolon", ":", true, 0xba],
    ["ISO key beside the left Shift", "IntlBackslash", "<", true, 0xe2],
    ["arrow", "ArrowLeft", "ArrowLeft", true, 0x25],
    ["space", "Space", " ", true, 0x20],
    ["Page Up", "PageUp", "PageUp", true, 0x21],
    ["Esc", "Escape", "Escape", true, 0x1b],
    ["unknown key", "", "Unidentified", true, 0],
];
let failures = 0;
for (const [what, code, key, numLock, expected] of cases) {
    const event = { code, key, getModifierState: (name) => name === "NumLock" && numLock };
    const got = keys.virtualKey(event);
    if (got !== expected) {
        console.log("FAIL %s: %s/%j gives 0x%s, not 0x%s", what, code, key, got.toString(16),
            expected.toString(16));
        failures += 1;
    }
}

// Each name the page sends does what the trace tool's key of that name does: the frame after
// a tick, the key and a tick is the same for "key NAME" as for "key 0xCODE".
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "rollvex-keys-"));
function frameOf(script) {
    const file = path.join(folder, "script.txt");
    fs.writeFileSync(file, script);
    return execFileSync(tracer, ["--frame", "400x300", file]).toString();
}
const help = execFileSync(tracer, ["--help"]).toString();
const listed = /K is a name: ([a-z0-9 ]+)\n([a-z0-9]+),/.exec(help);
const traceNames = listed ? (listed[1] + " " + listed[2]).split(" ").sort() : [];
const pageNames = Object.keys(keys.named).sort();
if (JSON.stringify(traceNames) !== JSON.stringify(pageNames)) {
    console.log("FAIL the page's key names %j are not the trace tool's %j", pageNames, traceNames);
    failures += 1;
}
for (const [name, code] of Object.entries(keys.named)) {
    const setUp = "tap up 3\ntick 20\nkey f1\ntick 5\n";
    const byName = frameOf(setUp + "key " + name + "\ntick 3\n");
    const byCode = frameOf(setUp + "key 0x" + code.toString(16) + "\ntick 3\n");
    if (byName !== byCode) {
        console.log("FAIL the page's %s (0x%s) is not the trace tool's key %s", name,
            code.toString(16), name);
        failures += 1;
    }
}
fs.rmSync(folder, { recursive: true, force: true });
console.log(failures === 0 ? "all " + (cases.length + pageNames.length) + " passed"
    : failures + " failed");
process.exit(failures === 0 ? 0 : 1);
