// The page around the drive in the module: the canvas at one canvas pixel per device pixel,
// the 16 ms timer event on the module's schedule (no burst after a stall), the keyboard, the
// touch buttons and gamepads as keys, files in and out, and share links.
"use strict";

(async () => {
    const core = await createRollvex();
    const canvas = document.getElementById("view");
    const context = canvas.getContext("2d", { alpha: false });
    const statusLine = document.getElementById("status");
    const message = document.getElementById("message");
    const messageText = document.getElementById("message-text");
    const messageLink = document.getElementById("message-link");

    // The largest canvas side asked for with ?size=WxH.
    const maxSide = 8192;

    function say(text, link) {
        messageText.textContent = text;
        messageLink.hidden = link === undefined;
        messageLink.value = link === undefined ? "" : link;
        message.hidden = false;
    }
    document.getElementById("message-close").addEventListener("click", () => {
        message.hidden = true;
    });

    // The module's output buffer: its bytes, and as text.
    function outputBytes() {
        const start = core._rv_output();
        return core.HEAPU8.slice(start, start + core._rv_output_size());
    }
    function outputText() {
        return new TextDecoder().decode(outputBytes());
    }
    // Hands bytes to the module's input buffer; false (with the reason said) when too large.
    function input(bytes) {
        const at = core._rv_input(bytes.length);
        if (at === 0) {
            return false;
        }
        core.HEAPU8.set(bytes, at);
        return true;
    }
    const encoder = new TextEncoder();

    // The canvas's size in device pixels: the window's, or the one asked for.
    function askedSize() {
        const asked = new URLSearchParams(location.search).get("size");
        if (asked === null) {
            return null;
        }
        const m = /^([0-9]{1,5})x([0-9]{1,5})$/.exec(asked);
        if (!m || Number(m[1]) < 1 || Number(m[2]) < 1 || Number(m[1]) > maxSide ||
            Number(m[2]) > maxSide) {
            say("size=" + asked + " is not WIDTHxHEIGHT of 1 to " + maxSide +
                " pixels each: the canvas fills the window");
            return null;
        }
        return { width: Number(m[1]), height: Number(m[2]) };
    }
    const fixedSize = askedSize();
    // True when the size changed, which clears the canvas.
    function fitCanvas() {
        const ratio = window.devicePixelRatio || 1;
        const width = fixedSize ? fixedSize.width : Math.round(window.innerWidth * ratio);
        const height = fixedSize ? fixedSize.height : Math.round(window.innerHeight * ratio);
        const changed = canvas.width !== width || canvas.height !== height;
        if (changed) {
            canvas.width = width;
            canvas.height = height;
        }
        canvas.style.width = width / ratio + "px";
        canvas.style.height = height / ratio + "px";
        return changed;
    }

    // Esc, from the keyboard or from a script played: the drive has ended.
    const ended = () => core._rv_ended() === 1;
    function showStatus() {
        let text = "tick " + core._rv_ticks();
        if (core._rv_replaying()) {
            text += " · replaying (Esc ends it)";
        }
        if (core._rv_held()) {
            text += " · replayed: a key drives on";
        }
        if (ended()) {
            text += " · ended (Esc): New drive starts again";
        }
        if (core._rv_recording_full()) {
            text += " · recording full";
        }
        statusLine.textContent = text;
    }

    function deliver(code) {
        if (!ended() && core._rv_key(code)) {
            showStatus();
        }
    }
    const holder = rollvexControls.makeHolder(deliver);

    function onKey(event) {
        const code = rollvexKeys.virtualKey(event);
        if (code === 0) {
            return;
        }
        if (rollvexKeys.actionCodes.has(code)) {
            event.preventDefault(); // no scrolling, no browser help, no focus moves
        }
        deliver(code);
    }
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("keyup", onKey, true);

    // The timer event: the key events of gamepads, one tick and the frame put on the canvas.
    let image = null;
    function putFrame() {
        const width = canvas.width;
        const height = canvas.height;
        const start = core._rv_pixels();
        const buffer = core.HEAPU8.buffer;
        if (image === null || image.width !== width || image.height !== height ||
            image.data.buffer !== buffer || image.data.byteOffset !== start) {
            image = new ImageData(new Uint8ClampedArray(buffer, start, width * height * 4),
                width, height);
        }
        context.putImageData(image, 0, 0);
    }
    // Milliseconds of the last timer events' work in the module (keys, tick, drawing list,
    // rasterizer) and of their puts, for measurements.
    const timingsKept = 1024;
    const timings = { timer: [], put: [] };
    function keep(list, ms) {
        list.push(ms);
        if (list.length > timingsKept) {
            list.shift();
        }
    }
    function timerEvent() {
        const resized = fitCanvas();
        rollvexControls.pollGamepads(holder);
        const start = performance.now();
        const drawn = core._rv_timer(canvas.width, canvas.height);
        const drawnAt = performance.now();
        if (drawn) {
            putFrame();
            keep(timings.timer, drawnAt - start);
            keep(timings.put, performance.now() - drawnAt);
        } else if (resized && core._rv_redraw(canvas.width, canvas.height)) {
            putFrame(); // a held or ended drive at its new size, without a tick
        }
        showStatus();
    }
    const nowUs = () => performance.now() * 1000;
    function loop() {
        if (core._rv_clock_take(nowUs())) {
            timerEvent();
        }
        setTimeout(loop, core._rv_clock_wait_ms(nowUs()));
    }

    function begin(useCar, replay) {
        core._rv_begin(useCar ? 1 : 0, replay ? 1 : 0);
        showStatus();
    }

    // A file handed in: checked whole by the module's reader (check: the script's or the car
    // file's) before start() begins a drive with it; the drive goes on as it was when it is
    // not what it should be.
    async function takeFile(file, what, check, start) {
        if (file.size > rollvexShare.textLimit) {
            say(file.name + " is " + file.size + " bytes, more than the " +
                rollvexShare.textLimit + " a page takes: the drive goes on");
            return;
        }
        const bytes = new Uint8Array(await file.arrayBuffer());
        if (!input(bytes) || !check()) {
            say(file.name + " is not " + what + " (" + outputText() + "): the drive goes on");
            return;
        }
        start();
    }
    const replayFile = (file) => takeFile(file, "a trace script", () => core._rv_check_script(),
        () => begin(false, true));
    const carFile = (file) => takeFile(file, "a car file", () => core._rv_check_car(),
        () => begin(true, false));
    function chosen(element, take) {
        element.addEventListener("change", () => {
            const file = element.files[0];
            element.value = "";
            if (file) {
                take(file);
            }
        });
    }
    chosen(document.getElementById("script-file"), replayFile);
    chosen(document.getElementById("car-file"), carFile);
    window.addEventListener("dragover", (event) => event.preventDefault());
    window.addEventListener("drop", (event) => {
        event.preventDefault();
        const file = event.dataTransfer && event.dataTransfer.files[0];
        if (file) {
            (/\.toml$/i.test(file.name) ? carFile : replayFile)(file);
        }
    });

    function download(blob, name) {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }
    function script() {
        core._rv_script();
        return outputText();
    }
    function carText() {
        core._rv_car_file();
        return outputText();
    }
    async function shareLink() {
        const fragment = await rollvexShare.pack(carText(), script());
        return location.href.replace(/#.*$/, "") + fragment;
    }

    // Opens the drive of a share link: its car and its script, replayed from the start.
    async function openLink(fragment) {
        let drive;
        try {
            drive = await rollvexShare.unpack(fragment);
        } catch (error) {
            say("This link cannot be opened: " + error.message + ". The drive goes on.");
            return false;
        }
        if (!input(encoder.encode(drive.car)) || !core._rv_check_car()) {
            say("This link's car is not valid (" + outputText() + "). The drive goes on.");
            return false;
        }
        if (!input(encoder.encode(drive.script)) || !core._rv_check_script()) {
            say("This link's script is not valid (" + outputText() + "). The drive goes on.");
            return false;
        }
        begin(true, true);
        return true;
    }

    const clicked = (id, action) => {
        const button = document.getElementById(id);
        button.addEventListener("click", () => {
            button.blur(); // keys go to the drive, not to a focused button
            action();
        });
    };
    clicked("new-drive", () => begin(false, false));
    clicked("save-script", () => download(new Blob([script()], { type: "text/plain" }),
        "rollvex-session.txt"));
    clicked("save-csv", () => {
        if (!core._rv_csv()) {
            say(outputText());
            return;
        }
        download(new Blob([outputBytes()], { type: "text/csv" }), "rollvex-drive.csv");
    });
    clicked("save-png", () => canvas.toBlob((blob) => download(blob, "rollvex-frame.png"),
        "image/png"));
    clicked("share", async () => {
        let link;
        try {
            link = await shareLink();
        } catch (error) {
            say("No link: " + error.message);
            return;
        }
        if (navigator.clipboard) {
            navigator.clipboard.writeText(link).catch(() => {});
        }
        say("A link to this drive (copied where the browser lets the page):", link);
    });
    const touch = document.getElementById("touch");
    rollvexControls.attachButtons(touch, holder);
    const showTouch = (shown) => {
        touch.hidden = !shown;
        document.body.classList.toggle("touch", shown);
    };
    showTouch(matchMedia("(pointer: coarse)").matches ||
        new URLSearchParams(location.search).has("touch"));
    clicked("show-touch", () => showTouch(touch.hidden));
    window.addEventListener("hashchange", () => {
        if (rollvexShare.isDriveFragment(location.hash)) {
            openLink(location.hash);
        }
    });

    core._rv_init();
    fitCanvas();
    if (rollvexShare.isDriveFragment(location.hash)) {
        await openLink(location.hash);
    }
    // For tests and automation: the session and its link.
    window.rollvexPage = {
        script,
        shareLink,
        openLink,
        ticks: () => core._rv_ticks(),
        replaying: () => core._rv_replaying() === 1,
        held: () => core._rv_held() === 1,
        timings: () => ({ timer: timings.timer.slice(), put: timings.put.slice() }),
        ended,
    };
    core._rv_clock_start(nowUs());
    loop();
    showStatus();
})();
