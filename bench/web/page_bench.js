#!/usr/bin/env node
// The page's timer event (key events, tick, drawing list, rasterizer, RGBA bytes) and its put
// (putImageData) in headless chromium at 800x600 and 1920x1080, on a drive reached with keys
// (throttle 60, steering 2*pi/32, axle lines, both slips), beside the native rasterizer's frame
// (rollvex_raster_bench) at the same sizes in the same run; and the module's size. By hand:
//   node bench/web/page_bench.js build/native/bench/rollvex_raster_bench build/web/web/site
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");

// Chromium as the browser tests drive it (puppeteer-core from npm ci in tests/web).
const { launchChromium, serveFolder } = require(path.join(__dirname,
    "../../tests/web/chromium.js"));

const [nativeBench, siteDir] = process.argv.slice(2);
if (!siteDir) {
    console.error("usage: page_bench.js RASTER_BENCH SITE_DIR");
    process.exit(2);
}
const sizes = [[800, 600], [1920, 1080]];
const eventsMeasured = 400; // timer events at each size, after the drive has started
const aimMs = 4; // timer event and put within a quarter of the 16 ms period

const median = (list) => {
    const sorted = list.slice().sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
};

async function measurePage(browser, base, width, height) {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    await page.goto(base + "/index.html?size=" + width + "x" + height);
    await page.waitForFunction(() => window.rollvexPage !== undefined);
    for (const key of ["ArrowUp", "ArrowUp", "ArrowUp", "ArrowRight", "F1", "Space"]) {
        await page.keyboard.press(key);
    }
    await page.waitForFunction((n) => window.rollvexPage.timings().timer.length >= n,
        { timeout: 60000 }, eventsMeasured + 20);
    const t = await page.evaluate(() => window.rollvexPage.timings());
    await page.close();
    return { timer: median(t.timer.slice(-eventsMeasured)), put: median(t.put.slice(-eventsMeasured)) };
}

function nativeFrames() {
    const out = execFileSync(nativeBench, ["--benchmark_filter=raster_frame/(800x600|1920x1080)$",
        "--benchmark_min_time=0.5"], { stdio: ["ignore", "pipe", "ignore"] }).toString();
    const result = {};
    const scale = { ns: 1e-6, us: 1e-3, ms: 1 };
    for (const m of out.matchAll(/^raster_frame\/([0-9]+x[0-9]+)\s+([0-9.]+) (ns|us|ms)/gm)) {
        result[m[1]] = Number(m[2]) * scale[m[3]];
    }
    return result;
}

(async () => {
    const server = await serveFolder(siteDir);
    const browser = await launchChromium(path.join(os.tmpdir(), "rollvex-bench"));
    const base = "http://127.0.0.1:" + server.address().port;
    const page = {};
    try {
        for (const [w, h] of sizes) {
            page[w + "x" + h] = await measurePage(browser, base, w, h);
        }
    } finally {
        await browser.close();
        server.close();
    }
    const native = nativeFrames();
    console.log("size        timer event   put      both     native frame   timer/native   aim (both)");
    for (const [w, h] of sizes) {
        const key = w + "x" + h;
        const p = page[key];
        const both = p.timer + p.put;
        console.log(key.padEnd(11) + (p.timer.toFixed(2) + " ms").padStart(12) +
            (p.put.toFixed(2) + " ms").padStart(9) + (both.toFixed(2) + " ms").padStart(9) +
            (native[key].toFixed(2) + " ms").padStart(15) +
            (p.timer / native[key]).toFixed(2).padStart(15) + "x" +
            ("< " + aimMs + " ms " + (both < aimMs ? "met" : "NOT met")).padStart(16));
    }
    const wasm = fs.readFileSync(path.join(siteDir, "rollvex.wasm"));
    console.log("rollvex.wasm: " + wasm.length + " bytes, " + zlib.gzipSync(wasm, { level: 9 }).length +
        " gzipped");
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
