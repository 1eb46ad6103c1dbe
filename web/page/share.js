// Share links: a drive (its car file and its trace script) packed into the URL's fragment as
// JSON, deflated (CompressionStream) and written in base64url, and unpacked again with every
// fault reported as an Error with a message for the page.
"use strict";

const rollvexShare = (() => {
    const prefix = "#drive=";
    // A fragment longer than this is not a link a browser passes on; unpacked text longer than
    // this is more than a page takes (the same limit as a file).
    const fragmentLimit = 2 << 20;
    const textLimit = 16 << 20;
    const version = 1;

    function toBase64url(bytes) {
        let binary = "";
        const piece = 0x8000;
        for (let i = 0; i < bytes.length; i += piece) {
            binary += String.fromCharCode.apply(null, bytes.subarray(i, i + piece));
        }
        return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
    }

    function fromBase64url(text) {
        if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
            throw new Error("the link's drive is not base64url text");
        }
        const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) {
            bytes[i] = binary.charCodeAt(i);
        }
        return bytes;
    }

    async function deflate(text) {
        const stream = new Blob([text]).stream().pipeThrough(new CompressionStream("deflate"));
        return new Uint8Array(await new Response(stream).arrayBuffer());
    }

    // Inflates at most textLimit bytes: a small link must not unpack into gigabytes.
    async function inflate(bytes) {
        const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
        const reader = stream.getReader();
        const pieces = [];
        let total = 0;
        try {
            for (;;) {
                const { done, value } = await reader.read();
                if (done) {
                    break;
                }
                total += value.length;
                if (total > textLimit) {
                    reader.cancel().catch(() => {});
                    throw new Error("the link's drive unpacks to more than " + textLimit +
                        " bytes");
                }
                pieces.push(value);
            }
        } catch (error) {
            if (error instanceof Error && /unpacks to more/.test(error.message)) {
                throw error;
            }
            throw new Error("the link's drive is not deflated data");
        }
        const all = new Uint8Array(total);
        let at = 0;
        for (const piece of pieces) {
            all.set(piece, at);
            at += piece.length;
        }
        return all;
    }

    // The fragment for a drive: "#drive=" and the packed text. Throws an Error when it would be
    // longer than a link the page takes back.
    async function pack(carText, scriptText) {
        const json = JSON.stringify({ version, car: carText, script: scriptText });
        const packed = toBase64url(await deflate(json));
        if (packed.length > fragmentLimit) {
            throw new Error("this drive is too long for a link (" + packed.length +
                " characters packed, at most " + fragmentLimit + "): its script can be " +
                "downloaded instead");
        }
        return prefix + packed;
    }

    function isDriveFragment(fragment) {
        return fragment.startsWith(prefix);
    }

    // The car file and the script of a fragment, as text; throws an Error saying what is wrong.
    async function unpack(fragment) {
        if (!isDriveFragment(fragment)) {
            throw new Error("the link holds no drive");
        }
        const packed = fragment.slice(prefix.length);
        if (packed.length > fragmentLimit) {
            throw new Error("the link's drive is longer than " + fragmentLimit + " characters");
        }
        const bytes = await inflate(fromBase64url(packed));
        let drive;
        try {
            drive = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
        } catch (error) {
            throw new Error("the link's drive is not a packed drive");
        }
        if (drive === null || typeof drive !== "object" || drive.version !== version ||
            typeof drive.car !== "string" || typeof drive.script !== "string") {
            throw new Error("the link's drive is not a packed drive of this page");
        }
        return { car: drive.car, script: drive.script };
    }

    return { pack, unpack, isDriveFragment, textLimit };
})();
