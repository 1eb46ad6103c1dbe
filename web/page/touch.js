// On-screen buttons and gamepads as keys: a press, the repeats of a held key and a release go
// to the key handler as the keyboard's do.
//
// Gamepad (the browser's standard mapping):
//   d-pad up / down        up / down (throttle)     d-pad left / right   left / right (steer)
//   right trigger          up (throttle)            left trigger         down (throttle)
//   A (bottom)             shift (brake)            B (right)            space (both slips)
//   X (left)               insert (front slip)      Y (top)              delete (rear slip)
//   right shoulder         pgdn (zoom in)           left shoulder        pgup (zoom out)
//   left stick press       f1 (axle lines on)       right stick press    f2 (axle lines off)
//   start                  f12 (reset the car)
//   left stick left/right  left / right, past half way
"use strict";

const rollvexControls = (() => {
    // A held button repeats as a held key does on a common keyboard: after half a second,
    // then 30 times a second.
    const repeatDelayMs = 500;
    const repeatIntervalMs = 33;

    const gamepadButtons = [
        [12, "up"], [13, "down"], [14, "left"], [15, "right"], [7, "up"], [6, "down"],
        [0, "shift"], [1, "space"], [2, "insert"], [3, "delete"], [5, "pgdn"], [4, "pgup"],
        [10, "f1"], [11, "f2"], [9, "f12"],
    ];
    const stickThreshold = 0.5;

    // Presses and releases of named keys, with the repeats of the held ones. Each source
    // (a button, a gamepad's input) holds its key on its own.
    function makeHolder(deliver) {
        const held = new Map();
        function press(source, name) {
            if (held.has(source)) {
                return;
            }
            const code = rollvexKeys.named[name];
            const hold = { code, timer: 0 };
            const again = () => {
                deliver(code);
                hold.timer = setTimeout(again, repeatIntervalMs);
            };
            hold.timer = setTimeout(again, repeatDelayMs);
            held.set(source, hold);
            deliver(code);
        }
        function release(source) {
            const hold = held.get(source);
            if (hold === undefined) {
                return;
            }
            clearTimeout(hold.timer);
            held.delete(source);
            deliver(hold.code);
        }
        return { press, release };
    }

    // The buttons of the container with a data-key attribute (a key name of trace scripts).
    function attachButtons(container, holder) {
        for (const button of container.querySelectorAll("[data-key]")) {
            const name = button.dataset.key;
            button.addEventListener("pointerdown", (event) => {
                event.preventDefault();
                button.setPointerCapture(event.pointerId);
                holder.press(button, name);
            });
            const up = () => holder.release(button);
            button.addEventListener("pointerup", up);
            button.addEventListener("pointercancel", up);
            button.addEventListener("lostpointercapture", up);
            button.addEventListener("contextmenu", (event) => event.preventDefault());
        }
    }

    // Called at every timer event: what changed on each gamepad since the last call. The keys
    // of a gamepad that is gone are released.
    const padHeld = new Set();
    function pollGamepads(holder) {
        const pads = navigator.getGamepads ? navigator.getGamepads() : [];
        const pressed = new Set();
        for (const pad of pads) {
            if (!pad || !pad.connected) {
                continue;
            }
            for (const [index, name] of gamepadButtons) {
                const button = pad.buttons[index];
                if (button && button.pressed) {
                    const source = "pad" + pad.index + "/" + index;
                    pressed.add(source);
                    holder.press(source, name);
                }
            }
            const x = pad.axes.length > 0 ? pad.axes[0] : 0;
            for (const [side, name] of [[-1, "left"], [1, "right"]]) {
                if (x * side > stickThreshold) {
                    const source = "pad" + pad.index + "/stick" + side;
                    pressed.add(source);
                    holder.press(source, name);
                }
            }
        }
        for (const source of padHeld) {
            if (!pressed.has(source)) {
                holder.release(source);
                padHeld.delete(source);
            }
        }
        for (const source of pressed) {
            padHeld.add(source);
        }
    }

    return { makeHolder, attachButtons, pollGamepads };
})();
