// What the page's browser tests, its benchmark and its picture share: Debian's chromium,
// headless with a fresh profile, through puppeteer-core (no browser download), and a static
// server of a folder on 127.0.0.1.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require("puppeteer-core");

const executablePath = process.env.ROLLVEX_CHROMIUM || "/usr/bin/chromium";

// A browser with its own profile folder, made under profileParent.
function launchChromium(profileParent) {
    fs.mkdirSync(profileParent, { recursive: true });
    const args = ["--headless", "--disable-gpu", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + fs.mkdtempSync(path.join(profileParent, "profile-"))];
    if (process.getuid && process.getuid() === 0) {
        args.push("--no-sandbox"); // Chromium's sandbox refuses to run as root
    }
    return puppeteer.launch({ executablePath, headless: true, args });
}

// Serves the files of folder (no subfolders) on a free port of 127.0.0.1; resolves to the
// server, whose address().port is the port.
function serveFolder(folder) {
    const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
        ".wasm": "application/wasm" };
    const server = http.createServer((request, response) => {
        const name = path.basename(new URL(request.url, "http://x").pathname) || "index.html";
        const file = path.join(folder, name);
        if (!fs.existsSync(file)) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { "Content-Type": types[path.extname(name)] || "text/plain" });
        response.end(fs.readFileSync(file));
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

module.exports = { executablePath, launchChromium, serveFolder };
