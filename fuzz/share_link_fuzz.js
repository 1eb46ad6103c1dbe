#!/usr/bin/env node
// The page's share-link reader (web/page/share.js) on mutated and random fragments for a
// bounded time, under node's own CompressionStream and DecompressionStream: every fragment
// gives a car and a script as text, or an Error with a message for the page; never another
// exception, a hang or more than the page's limit of text. What it returns goes on to the
// script and car file readers, which have their own fuzz targets.
//
// Usage: share_link_fuzz.js SECONDS [SEED]
"use strict";

const fs = require("fs");
const path = require("path");
const vm = require("vm");
const zlib = require("zlib");

const seconds = Number(process.argv[2]);
if (!(seconds > 0)) {
    console.error("usage: share_link_fuzz.js SECONDS [SEED]");
    process.exit(2);
}
let seed = Number(process.argv[3] || Date.now()) >>> 0;
// xorshift32: a seeded run can be repeated.
function random(n) {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    seed >>>= 0;
    return seed % n;
}

const source = fs.readFileSync(path.join(__dirname, "../web/page/share.js"), "utf8");
const context = vm.createContext({ Blob, Response, CompressionStream, DecompressionStream,
    TextDecoder, atob, btoa, JSON, Uint8Array, Error, Math, String, Object });
vm.runInContext(source + "\nthis.share = rollvexShare;", context);
const share = context.share;

const packed = (text) => "#drive=" + zlib.deflateSync(Buffer.from(text)).toString("base64url");
const seeds = [
    packed(JSON.stringify({ version: 1, car: "mass = 1500\n", script: "tap up 3\ntick 100\n" })),
    packed(JSON.stringify({ version: 1, car: "", script: "" })),
    packed(JSON.stringify({ version: 2, car: 1, script: null })),
    packed("{\"version\":1,\"car\":\"\\u0000\",\"script\":\"key 0xFF\"}"),
    packed("\u00ff\u00fe"),
    packed("x".repeat(100000)),
    packed(JSON.stringify({ version: 1, car: "", script: "#".repeat((16 << 20) + 1) })),
    "#drive=" + "A".repeat(64),
    "#drive=",
];
const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=+/%# ";

function mutate(text) {
    const chars = text.split("");
    const edits = 1 + random(8);
    for (let i = 0; i < edits; ++i) {
        const at = random(chars.length + 1);
        switch (random(4)) {
        case 0:
            chars.splice(at, 1);
            break;
        case 1:
            chars.splice(at, 0, alphabet[random(alphabet.length)]);
            break;
        case 2:
            chars[at] = alphabet[random(alphabet.length)];
            break;
        default:
            chars.splice(at, random(16));
            break;
        }
    }
    return chars.join("");
}

(async () => {
    const end = Date.now() + seconds * 1000;
    const startSeed = seed;
    let runs = 0;
    let refused = 0;
    while (Date.now() < end) {
        const base = seeds[random(seeds.length)];
        const fragment = random(10) === 0 ? "#drive=" + mutate("") : mutate(base);
        let result;
        try {
            result = await share.unpack(fragment);
        } catch (error) {
            // Errors made in the reader's own context are that context's Error.
            if (!(error instanceof context.Error) || !/^the link/.test(error.message)) {
                console.error("FAIL: %j threw %s (seed %d)", fragment.slice(0, 200), error,
                    startSeed);
                process.exit(1);
            }
            refused += 1;
        }
        if (result !== undefined && (typeof result.car !== "string" ||
            typeof result.script !== "string" ||
            result.car.length + result.script.length > share.textLimit)) {
            console.error("FAIL: %j gave %j (seed %d)", fragment.slice(0, 200), result, startSeed);
            process.exit(1);
        }
        runs += 1;
    }
    console.log("share link fuzz: %d fragments, %d refused, seed %d", runs, refused, startSeed);
})();
