#!/usr/bin/env node
// The README's picture of the page: the one-file page in headless chromium at 960x600 with the
// touch buttons shown, after a few seconds of a drift (throttle, steering, axle lines, rear
// slip). Usage: screenshot.js SINGLE_PAGE OUTPUT.png
"use strict";

const os = require("os");
const path = require("path");
const { launchChromium } = require("./chromium.js");

const [singlePage, output] = process.argv.slice(2);
if (!output) {
    console.error("usage: screenshot.js SINGLE_PAGE OUTPUT.png");
    process.exit(2);
}
(async () => {
    const browser = await launchChromium(path.join(os.tmpdir(), "rollvex-shot"));
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 960, height: 600 });
        await page.goto("file://" + path.resolve(singlePage) + "?touch");
        await page.waitForFunction(() => window.rollvexPage !== undefined);
        for (const key of ["ArrowUp", "ArrowUp", "ArrowUp", "F1"]) {
            await page.keyboard.press(key);
        }
        await new Promise((resolve) => setTimeout(resolve, 3000));
        await page.keyboard.press("ArrowRight");
        await new Promise((resolve) => setTimeout(resolve, 1500));
        await page.keyboard.down("Delete");
        await new Promise((resolve) => setTimeout(resolve, 400));
        await page.screenshot({ path: output });
    } finally {
        await browser.close();
    }
})().catch((error) => {
    console.error(error);
    process.exit(1);
});
