// Draws each case of a text case file with DrawTextA into the program's own back buffer (a
// compatible bitmap of the screen's DC) and writes the pixels back out, with the facts of the
// DC's default font, for the rasterizer's comparison.
// Usage: rollvex_text_capture CASES OUTDIR. Writes OUTDIR/font.txt and OUTDIR/<n>.raw (the
// n-th case's store, 32-bit words top row first), n counting from 0. Exit status 0, or 1 with
// a message on the first failure.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "programs/windows/back_buffer.h"
#include "programs/windows/gdi_surface.h"
#include "tests/display/raster/text_case.h"

using namespace rollvex;

namespace {

bool fail(const std::string& message) {
    std::fprintf(stderr, "rollvex_text_capture: %s\n", message.c_str());
    return false;
}

// The default font's face, line metrics and advances, as GDI reports them.
bool write_font_facts(HDC dc, const std::string& path) {
    TEXTMETRICA tm;
    char face[LF_FACESIZE] = {};
    int widths[256] = {};
    if (!GetTextMetricsA(dc, &tm) || GetTextFaceA(dc, LF_FACESIZE, face) == 0 ||
        !GetCharWidth32A(dc, 0, 255, widths)) {
        return fail("cannot read the default font's metrics");
    }
    std::string full_name = face;
    const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
    if (size != 0) {
        std::vector<char> buffer(size);
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buffer.data());
        if (GetOutlineTextMetricsA(dc, size, otm) != 0) {
            full_name = buffer.data() + reinterpret_cast<std::size_t>(otm->otmpFullName);
        }
    }
    std::ofstream out(path);
    out << "face " << full_name << "\n";
    out << "outline " << (size != 0 ? 1 : 0) << "\n";
    out << "height " << tm.tmHeight << "\nascent " << tm.tmAscent << "\n";
    out << "advances";
    for (int w : widths) {
        out << ' ' << w;
    }
    out << "\n";
    return static_cast<bool>(out) || fail("cannot write " + path);
}

// One case: a fresh back buffer with the case's starting picture, the text drawn, the pixels
// read back and written.
bool capture(const TextCase& c, const std::string& path, bool facts,
             const std::string& facts_path) {
    const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
    std::vector<DWORD> store(pixels);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            store[static_cast<std::size_t>(y) * c.width + x] =
                text_case_background(c.background, x, y);
        }
    }
    const DWORD bytes = static_cast<DWORD>(pixels * sizeof(DWORD));
    BackBuffer buffer;
    bool ok = build_back_buffer(buffer, nullptr, c.width, c.height) ||
              fail("cannot build a back buffer of the case's size");
    HBITMAP bitmap = buffer.surface.bitmap;
    BITMAP info = {};
    if (ok && (GetObject(bitmap, sizeof info, &info) == 0 || info.bmBitsPixel != 32)) {
        ok = fail("the compatible bitmap is not 32 bits a pixel");
    }
    if (ok && SetBitmapBits(bitmap, bytes, store.data()) == 0) {
        ok = fail("SetBitmapBits failed");
    }
    if (ok && facts) {
        ok = write_font_facts(buffer.surface.dc, facts_path);
    }
    if (ok) {
        // Through the program's own GDI backend, as a frame's text operation is drawn.
        DrawingSurface frame;
        draw_text(frame, c.text.c_str(), c.left, c.top, c.right, c.bottom);
        gdi_replay(buffer.surface, frame);
        GdiFlush();
        if (GetBitmapBits(bitmap, static_cast<LONG>(bytes), store.data()) !=
            static_cast<LONG>(bytes)) {
            ok = fail("GetBitmapBits failed");
        }
    }
    release_back_buffer(buffer);
    if (!ok) {
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(store.data()), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(out) || fail("cannot write " + path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rollvex_text_capture CASES OUTDIR\n");
        return 2;
    }
    std::ifstream cases(argv[1]);
    if (!cases) {
        fail(std::string("cannot open ") + argv[1]);
        return 1;
    }
    const std::string dir = argv[2];
    std::string line;
    int n = 0;
    bool ok = true;
    while (ok && std::getline(cases, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        TextCase c;
        std::string error;
        if (!parse_text_case(line, c, error)) {
            ok = fail("case line \"" + line + "\": " + error);
            break;
        }
        ok = capture(c, dir + "/" + std::to_string(n) + ".raw", n == 0, dir + "/font.txt");
        ++n;
    }
    if (ok && n == 0) {
        ok = fail("no cases");
    }
    return ok ? 0 : 1;
}
