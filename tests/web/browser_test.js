#!/usr/bin/env node
// The page in Debian's chromium, headless, driven by puppeteer-core: its frames against
// rollvex-trace --png of the script the page recorded (0 pixels may differ), share links
// opened in a fresh browser, bad input refused with the drive untouched, and the keyboard,
// the touch buttons and a simulated gamepad sending the same key events.
//
// Usage: browser_test.js TRACE_TOOL SINGLE_PAGE SITE_DIR WORK_DIR
// Exit 77 (skipped) when the web build, chromium or puppeteer-core (npm ci) is missing.
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");

const SKIPPED = 77;

const [tracer, singlePage, siteDir, workDir] = process.argv.slice(2);
if (!workDir) {
    console.error("usage: browser_test.js TRACE_TOOL SINGLE_PAGE SITE_DIR WORK_DIR");
    process.exit(2);
}
let chromium;
try {
    chromium = require("./chromium.js");
} catch (error) {
    console.log("skipped: no puppeteer-core (npm ci in tests/web, as scripts/setup does)");
    process.exit(SKIPPED);
}
for (const needed of [singlePage, siteDir, chromium.executablePath]) {
    if (!fs.existsSync(needed)) {
        console.log("skipped: no " + needed + " (scripts/web builds the page)");
        process.exit(SKIPPED);
    }
}
fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let failures = 0;
function check(ok, what) {
    console.log((ok ? "ok   " : "FAIL ") + what);
    if (!ok) {
        failures += 1;
    }
}

// An 8-bit RGB or RGBA PNG without interlacing (what the trace tool writes) as RGB bytes.
function decodePng(bytes) {
    let at = 8;
    let width = 0;
    let height = 0;
    let channels = 0;
    const idat = [];
    while (at < bytes.length) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString("latin1", at + 4, at + 8);
        const data = bytes.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            if (data[8] !== 8 || data[12] !== 0 || (data[9] !== 2 && data[9] !== 6)) {
                throw new Error("not an 8-bit RGB(A) PNG without interlacing");
            }
            channels = data[9] === 2 ? 3 : 4;
        } else if (type === "IDAT") {
            idat.push(data);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const out = Buffer.alloc(width * height * 3);
    let previous = Buffer.alloc(stride);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? line[x - channels] : 0;
            const b = previous[x];
            const c = x >= channels ? previous[x - channels] : 0;
            let add = 0;
            if (filter === 1) {
                add = a;
            } else if (filter === 2) {
                add = b;
            } else if (filter === 3) {
                add = (a + b) >> 1;
            } else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - b);
                const pc = Math.abs(p - c);
                add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            line[x] = (line[x] + add) & 0xff;
        }
        for (let x = 0; x < width; ++x) {
            line.copy(out, (y * width + x) * 3, x * channels, x * channels + 3);
        }
        previous = line;
    }
    return { width, height, rgb: out };
}

// A car of its own for the keyboard drive and its share link: lighter, a longer front lever,
// a rounder inertia than the built-in car's.
const carFile = path.join(workDir, "light.toml");
fs.writeFileSync(carFile, "mass = 1100\ninertia = 1234.5\ncg_to_front_axle = 1.25\n");

let run = 0;
// The trace tool's picture of a script at a size, with the car file when given.
function tracePicture(script, width, height, car) {
    run += 1;
    const scriptPath = path.join(workDir, "script-" + run + ".txt");
    const pngPath = path.join(workDir, "trace-" + run + ".png");
    fs.writeFileSync(scriptPath, script);
    execFileSync(tracer, (car ? ["--car", car] : []).concat(["--frame", width + "x" + height,
        "--png", pngPath, scriptPath]));
    return decodePng(fs.readFileSync(pngPath));
}

// Pixels of the canvas (RGBA) that differ from the picture's (RGB), and the canvas's alpha.
function differingPixels(canvas, picture) {
    if (canvas.width !== picture.width || canvas.height !== picture.height) {
        return -1;
    }
    const rgba = Buffer.from(canvas.pixels, "base64");
    let differ = 0;
    for (let i = 0; i < canvas.width * canvas.height; ++i) {
        if (rgba[4 * i] !== picture.rgb[3 * i] || rgba[4 * i + 1] !== picture.rgb[3 * i + 1] ||
            rgba[4 * i + 2] !== picture.rgb[3 * i + 2] || rgba[4 * i + 3] !== 255) {
            differ += 1;
        }
    }
    return differ;
}

// The canvas's pixels and the recording at one moment (no timer event comes in between), and
// with withLink a share link of that recording.
function snapshot(page, withLink) {
    return page.evaluate(async (linkToo) => {
        const canvas = document.getElementById("view");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let binary = "";
        for (let i = 0; i < data.length; i += 0x8000) {
            binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        const shot = {
            width: canvas.width, height: canvas.height, pixels: btoa(binary),
            script: window.rollvexPage.script(), innerWidth, innerHeight, devicePixelRatio,
        };
        const link = linkToo ? window.rollvexPage.shareLink() : null; // takes the script now
        shot.link = link !== null ? await link : null;
        return shot;
    }, withLink === true);
}

function comparesWithTrace(shot, what, car) {
    const differ = differingPixels(shot, tracePicture(shot.script, shot.width, shot.height, car));
    check(differ === 0, what + ": " + shot.width + "x" + shot.height + " canvas against " +
        "rollvex-trace --png of its recording, " + differ + " pixels differ");
}

const keyLines = (script) => script.split("\n").filter((line) => line.startsWith("key "));

const launch = () => chromium.launchChromium(workDir);

async function openPage(browser, url, viewport, beforeLoad) {
    const page = await browser.newPage();
    page.on("pageerror", (error) => check(false, "no error in the page: " + error.message));
    await page.setViewport(viewport);
    if (beforeLoad) {
        await page.evaluateOnNewDocument(beforeLoad);
    }
    await page.goto(url);
    await page.waitForFunction(() => window.rollvexPage !== undefined);
    return page;
}

const ticks = (page) => page.evaluate(() => window.rollvexPage.ticks());
async function waitTicks(page, more) {
    const from = await ticks(page);
    await page.waitForFunction((n) => window.rollvexPage.ticks() >= n, {}, from + more);
}

// A car file, then keys: press, hold with repeats, release, slip switches, zoom through zero,
// axle lines, a resize to another size and pixel density; then the frame against the trace
// tool's, and a share link of the drive.
async function keyboardDrive(browser, url) {
    const page = await openPage(browser, url, { width: 640, height: 480 });
    await waitTicks(page, 30);
    const before = await ticks(page);
    await (await page.$("#car-file")).uploadFile(carFile);
    await page.waitForFunction((n) => window.rollvexPage.ticks() < n, {}, before); // a new drive
    await waitTicks(page, 5);
    await page.keyboard.down("ArrowUp");
    for (let i = 0; i < 4; ++i) {
        await sleep(30);
        await page.keyboard.down("ArrowUp"); // a repeat
    }
    await page.keyboard.up("ArrowUp");
    for (const key of ["ArrowRight", "ArrowRight", "ArrowRight"]) {
        await page.keyboard.press(key);
        await waitTicks(page, 2);
    }
    for (const key of ["Insert", "Delete", "Space"]) {
        await page.keyboard.press(key);
        await waitTicks(page, 10);
    }
    await page.keyboard.down("Shift");
    await waitTicks(page, 20);
    await page.keyboard.up("Shift");
    await page.keyboard.press("ArrowUp");
    for (let i = 0; i < 22; ++i) {
        await page.keyboard.press("PageUp"); // 20 pixels a metre down to -24
    }
    await waitTicks(page, 10);
    await page.keyboard.press("F1");
    await page.setViewport({ width: 500, height: 400, deviceScaleFactor: 2 });
    await waitTicks(page, 20);
    const shot = await snapshot(page, true);
    comparesWithTrace(shot, "keyboard drive with a car file", carFile);
    check(shot.width === Math.round(shot.innerWidth * shot.devicePixelRatio) &&
        shot.width === 1000 && shot.height === 800,
        "the canvas has one pixel per device pixel after the resize (" + shot.width + "x" +
        shot.height + ")");
    const keys = keyLines(shot.script);
    check(keys.filter((line) => line === "key up").length >= 7 &&
        keys.filter((line) => line === "key pgup").length === 44 &&
        keys.includes("key insert") && keys.includes("key space") && keys.includes("key f1"),
        "the recording holds the presses, the repeats and the releases (" + keys.length +
        " key events)");
    await page.close();
    return shot;
}

// A share link opened in a fresh browser: the replay's held last frame is the drive's frame
// when the link was made, and the trace tool's picture of the replayed recording.
async function sharedLink(original) {
    const browser = await launch();
    try {
        const page = await openPage(browser, original.link, { width: 500, height: 400,
            deviceScaleFactor: 2 });
        await page.waitForFunction(() => window.rollvexPage.held(), { timeout: 60000 });
        const shot = await snapshot(page);
        check(shot.pixels === original.pixels, "the shared link's last frame is the drive's");
        comparesWithTrace(shot, "shared link's last frame", carFile);
        check(JSON.stringify(keyLines(shot.script)) === JSON.stringify(keyLines(original.script)),
            "the shared link replays the drive's key events");
        await downloads(page, shot);
        await badInput(page, shot.script);
        await tooLongForALink(page);
        await escInAScript(page);
    } finally {
        await browser.close();
    }
}

// A file the page offers for download, once it is complete.
async function downloaded(page, button, name) {
    const folder = path.join(workDir, "downloads");
    fs.mkdirSync(folder, { recursive: true });
    const file = path.join(folder, name);
    fs.rmSync(file, { force: true });
    const session = await page.createCDPSession();
    await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
    await page.click(button);
    for (let waited = 0; !fs.existsSync(file) && waited < 30000; waited += 50) {
        await sleep(50);
    }
    return fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
}

// The downloads of the held drive of the car file (nothing changes meanwhile): the CSV is the
// trace tool's for the script and the car, the PNG the canvas, the script the recording.
async function downloads(page, shot) {
    const scriptPath = path.join(workDir, "held-script.txt");
    fs.writeFileSync(scriptPath, shot.script);
    const csv = await downloaded(page, "#save-csv", "rollvex-drive.csv");
    check(csv.length > 0 && csv.equals(execFileSync(tracer, ["--car", carFile, scriptPath],
        { maxBuffer: 1 << 28 })), "the CSV download is rollvex-trace's rows (" + csv.length +
        " bytes)");
    const png = await downloaded(page, "#save-png", "rollvex-frame.png");
    check(png.length > 0 && differingPixels(shot, decodePng(png)) === 0,
        "the PNG download is the canvas");
    const script = await downloaded(page, "#save-script", "rollvex-session.txt");
    check(script.toString() === shot.script, "the script download is the recording");
}

// Bad links and files: a message in the page, the drive (held, so not ticking) untouched.
async function badInput(page, before) {
    const cases = [
        ["not base64url", "#drive=%%%not-base64"],
        ["not deflated", "#drive=aGVsbG8gd29ybGQ"],
        ["a script that is not one", null],
    ];
    for (const [what, fragment] of cases) {
        await page.evaluate(async (given) => {
            document.getElementById("message").hidden = true;
            location.hash = given !== null ? given
                : await rollvexShare.pack("mass = 1500\n", "tick banana\n");
        }, fragment);
        await page.waitForFunction(() => !document.getElementById("message").hidden);
        const text = await page.$eval("#message-text", (element) => element.textContent);
        check(/cannot be opened|not valid/.test(text), "link " + what + ": \"" + text + "\"");
    }
    const files = [
        ["a file that is not a script", "not-a-script.png", Buffer.from([0x89, 0x50, 0x4e, 0x47, 13, 10, 26, 10, 0, 0, 0, 13])],
        ["an oversized script", "oversized.txt", Buffer.alloc((16 << 20) + 1, "\n")],
    ];
    for (const [what, name, bytes] of files) {
        const file = path.join(workDir, name);
        fs.writeFileSync(file, bytes);
        await page.evaluate(() => {
            document.getElementById("message").hidden = true;
        });
        const chooser = await page.$("#script-file");
        await chooser.uploadFile(file);
        await page.waitForFunction(() => !document.getElementById("message").hidden);
        const text = await page.$eval("#message-text", (element) => element.textContent);
        check(/not a trace script|more than/.test(text), what + ": \"" + text + "\"");
    }
    const after = await page.evaluate(() => window.rollvexPage.script());
    check(after === before && await page.evaluate(() => window.rollvexPage.held()),
        "after the bad input the drive is as it was");
}

// A drive whose link would be longer than the page takes back (600,000 key events of random
// codes, which deflate poorly) gets a message instead of a link.
async function tooLongForALink(page) {
    let seed = 1;
    const lines = [];
    for (let i = 0; i < 600000; ++i) {
        seed ^= seed << 13; // xorshift32
        seed ^= seed >>> 17;
        seed ^= seed << 5;
        lines.push("key 0x" + (seed >>> 0).toString(16));
    }
    const file = path.join(workDir, "long.txt");
    fs.writeFileSync(file, lines.join("\n") + "\ntick 1\n");
    await (await page.$("#script-file")).uploadFile(file);
    await page.waitForFunction(() => window.rollvexPage.held(), { timeout: 60000 });
    await page.evaluate(() => {
        document.getElementById("message").hidden = true;
    });
    await page.click("#share");
    await page.waitForFunction(() => !document.getElementById("message").hidden);
    const text = await page.$eval("#message-text", (element) => element.textContent);
    check(/too long for a link/.test(text), "a drive too long for a link: \"" + text + "\"");
}

// A script that sets a control and presses Esc: the setting is played and recorded, and Esc
// ends the drive there, as it ends the trace tool's run: no more ticks or keys, and the frame
// is the trace tool's last.
async function escInAScript(page) {
    const file = path.join(workDir, "esc.txt");
    fs.writeFileSync(file, "tap up 2\nset steer 0.0625\ntick 5\nkey esc\ntick 100\n");
    await (await page.$("#script-file")).uploadFile(file);
    await page.waitForFunction(() => window.rollvexPage.ended());
    await page.keyboard.press("ArrowUp");
    await sleep(50);
    const shot = await snapshot(page);
    check(shot.script.endsWith("\nset steer 0.0625\ntick 5\nkey esc\n"),
        "a script's setting is recorded, and its Esc ends the drive there");
    comparesWithTrace(shot, "frame of a drive ended by Esc", carFile);
    await page.setViewport({ width: 450, height: 300, deviceScaleFactor: 2 });
    await page.waitForFunction(() => document.getElementById("view").width === 900);
    await sleep(50);
    comparesWithTrace(await snapshot(page), "the ended drive after a resize", carFile);
}

// The same taps from the keyboard, the touch buttons and a simulated gamepad: the same key
// events, each tap a press and a release.
async function sameKeysFromEverySource(browser, url) {
    const names = ["up", "up", "right", "left", "insert", "delete", "space", "shift", "pgdn",
        "pgup", "f1", "f2", "f12", "down"];
    const keyboardKeys = { up: "ArrowUp", down: "ArrowDown", left: "ArrowLeft",
        right: "ArrowRight", insert: "Insert", delete: "Delete", space: "Space",
        shift: "Shift", pgdn: "PageDown", pgup: "PageUp", f1: "F1", f2: "F2", f12: "F12" };
    const padButtons = { up: 12, down: 13, left: 14, right: 15, shift: 0, space: 1, insert: 2,
        delete: 3, pgdn: 5, pgup: 4, f1: 10, f2: 11, f12: 9 };
    const fakeGamepad = () => {
        window.fakePad = { index: 0, connected: true, axes: [0, 0, 0, 0],
            buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
        navigator.getGamepads = () => [window.fakePad];
    };
    const page = await openPage(browser, url + "?touch", { width: 800, height: 600 },
        fakeGamepad);
    const newDrive = async () => {
        await page.click("#new-drive");
        await waitTicks(page, 2);
    };
    const sources = {
        keyboard: async (name) => page.keyboard.press(keyboardKeys[name]),
        touch: async (name) => page.click("#touch [data-key=\"" + name + "\"]"),
        gamepad: async (name) => {
            for (const pressed of [true, false]) {
                await page.evaluate((index, down) => {
                    window.fakePad.buttons[index] = { pressed: down, value: down ? 1 : 0 };
                }, padButtons[name], pressed);
                await waitTicks(page, 2); // polled at every timer event
            }
        },
    };
    const expected = names.flatMap((name) => ["key " + name, "key " + name]);
    sources["gamepad unplugged"] = async (name) => {
        await page.evaluate((index) => {
            window.fakePad.buttons[index] = { pressed: true, value: 1 };
        }, padButtons[name]);
        await waitTicks(page, 2);
        await page.evaluate(() => {
            window.fakePad.connected = false; // gone with the button down: the page releases it
        });
        await waitTicks(page, 2);
        await page.evaluate((index) => {
            window.fakePad.buttons[index] = { pressed: false, value: 0 };
            window.fakePad.connected = true;
        }, padButtons[name]);
    };
    for (const [source, tap] of Object.entries(sources)) {
        await newDrive();
        for (const name of names) {
            await tap(name);
        }
        await waitTicks(page, 2);
        const keys = keyLines(await page.evaluate(() => window.rollvexPage.script()));
        check(JSON.stringify(keys) === JSON.stringify(expected),
            source + " sends a press and a release per tap (" + keys.length + " key events)");
    }
    const shot = await snapshot(page);
    comparesWithTrace(shot, "drive of gamepad taps");
    await page.close();
}

// The site over HTTP (module and .wasm apart) at a chosen size.
async function servedSite(browser) {
    const server = await chromium.serveFolder(siteDir);
    try {
        const url = "http://127.0.0.1:" + server.address().port + "/index.html?size=320x200";
        const page = await openPage(browser, url, { width: 640, height: 480 });
        await waitTicks(page, 3);
        await page.keyboard.press("ArrowUp");
        await page.keyboard.press("ArrowLeft");
        await waitTicks(page, 30);
        const shot = await snapshot(page);
        check(shot.width === 320 && shot.height === 200, "the canvas has the size asked for");
        comparesWithTrace(shot, "served site");
        // Half a second without the page's script running (a busy tab, a dragged window): one
        // timer event follows, not the thirty the stall missed.
        const afterStall = await page.evaluate(async () => {
            const start = performance.now();
            while (performance.now() - start < 500) {
                // the page's timer cannot run meanwhile
            }
            const stalled = window.rollvexPage.ticks();
            await new Promise((resolve) => setTimeout(resolve, 10));
            return window.rollvexPage.ticks() - stalled;
        });
        check(afterStall <= 1, "after a stall of 500 ms, " + afterStall + " ticks in 10 ms");
        await page.close();
        // A size that is not one: a message, and the canvas fills the window.
        const badSize = await openPage(browser, url.replace("320x200", "0x99999"),
            { width: 300, height: 200 });
        await waitTicks(badSize, 2);
        const [text, width, height] = await badSize.evaluate(() => [
            document.getElementById("message").hidden ? "" :
                document.getElementById("message-text").textContent,
            document.getElementById("view").width, document.getElementById("view").height]);
        check(/is not WIDTHxHEIGHT/.test(text) && width === 300 && height === 200,
            "a bad size asked for: \"" + text + "\", the canvas " + width + "x" + height);
        await badSize.close();
    } finally {
        server.close();
    }
}

(async () => {
    const browser = await launch();
    let drive;
    try {
        const url = "file://" + path.resolve(singlePage);
        drive = await keyboardDrive(browser, url);
        await sameKeysFromEverySource(browser, url);
        await servedSite(browser);
    } finally {
        await browser.close();
    }
    await sharedLink(drive);
    console.log(failures === 0 ? "all passed" : failures + " failed");
    process.exit(failures === 0 ? 0 : 1);
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
