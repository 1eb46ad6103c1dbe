// Compares the rasterizer's text with GDI's captures of the same cases: draws every case of the
// case file over the same starting picture, counts the pixels that differ from the capture
// inside the case's rectangle (cut to the store) and outside it, and prints the shares.
// Usage: rollvex_text_compare CASES CAPTUREDIR MAX_SHARE [--show N]
// Exit status 0 when the share of differing pixels inside the rectangles is at most MAX_SHARE
// and none differs outside them; 1 otherwise or on any error; 2 on a usage error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/raster/text.h"
#include "display/raster/text_font.h"
#include "tests/display/raster/text_case.h"

using namespace rollvex;

namespace {

struct Facts {
    std::string face;
    int height = 0;
    int ascent = 0;
    int advances[256] = {};
};

bool read_facts(const std::string& path, Facts& f) {
    std::ifstream in(path);
    std::string line;
    bool have_advances = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "face") {
            std::getline(words >> std::ws, f.face);
        } else if (key == "height") {
            words >> f.height;
        } else if (key == "ascent") {
            words >> f.ascent;
        } else if (key == "advances") {
            have_advances = true;
            for (int& a : f.advances) {
                have_advances = have_advances && static_cast<bool>(words >> a);
            }
        }
    }
    return have_advances && f.height > 0;
}

// The loaded font must be the one GDI used: same line metrics and advances for every byte the
// rasterizer can be asked to draw (1 ... 255).
bool same_font(const Facts& f, const TextFont& font, const std::string& path) {
    std::string mismatch;
    if (f.height != font.height || f.ascent != font.ascent) {
        mismatch = "line height or ascent";
    }
    for (int b = 1; b < 256 && mismatch.empty(); ++b) {
        if (f.advances[b] != font.glyphs[b].advance) {
            mismatch = "advance of byte " + std::to_string(b);
        }
    }
    if (!mismatch.empty()) {
        std::fprintf(stderr,
                     "the font file %s is not the one GDI used (\"%s\"): the %s differs; name "
                     "the right file in ROLLVEX_TEXT_FONT\n",
                     path.c_str(), f.face.c_str(), mismatch.c_str());
        return false;
    }
    return true;
}

bool read_raw(const std::string& path, std::vector<std::uint32_t>& store) {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(store.data()),
            static_cast<std::streamsize>(store.size() * sizeof(std::uint32_t)));
    return in.gcount() == static_cast<std::streamsize>(store.size() * sizeof(std::uint32_t));
}

std::string hex_text(const std::string& s) {
    std::string out;
    char b[8];
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += ch;
        } else {
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: rollvex_text_compare CASES CAPTUREDIR MAX_SHARE [--show N]\n");
        return 2;
    }
    const std::string dir = argv[2];
    const double max_share = std::atof(argv[3]);
    const int show = argc == 6 ? std::atoi(argv[5]) : 5;

    const std::string font_path = find_text_font();
    if (font_path.empty()) {
        std::fprintf(stderr, "no font file: set ROLLVEX_TEXT_FONT or install it at %s\n",
                     text_font_search_paths().front().c_str());
        return 1;
    }
    TextFont font;
    std::string error;
    if (!load_text_font(font_path, font, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Facts facts;
    if (!read_facts(dir + "/font.txt", facts)) {
        std::fprintf(stderr, "cannot read %s/font.txt\n", dir.c_str());
        return 1;
    }
    if (!same_font(facts, font, font_path)) {
        return 1;
    }

    std::ifstream cases(argv[1]);
    if (!cases) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    long long inside_pixels = 0, inside_diff = 0, outside_diff = 0;
    int n = 0, shown = 0, cases_with_diff = 0;
    std::string line;
    std::vector<std::uint32_t> ours, theirs;
    while (std::getline(cases, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        TextCase c;
        if (!parse_text_case(line, c, error)) {
            std::fprintf(stderr, "case line \"%s\": %s\n", line.c_str(), error.c_str());
            return 1;
        }
        const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
        ours.assign(pixels, 0);
        theirs.assign(pixels, 0);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                ours[static_cast<std::size_t>(y) * c.width + x] =
                    text_case_background(c.background, x, y);
            }
        }
        const std::string raw = dir + "/" + std::to_string(n) + ".raw";
        if (!read_raw(raw, theirs)) {
            std::fprintf(stderr, "cannot read %s\n", raw.c_str());
            return 1;
        }
        raster_text(PixelView{ours.data(), c.width, c.height}, font, c.text.c_str(), c.left, c.top,
                    c.right, c.bottom);
        const long long x0 = std::max<long long>(0, std::min(c.left, c.right));
        const long long x1 = std::min<long long>(c.width, std::max(c.left, c.right));
        const long long y0 = std::max<long long>(0, std::min(c.top, c.bottom));
        const long long y1 = std::min<long long>(c.height, std::max(c.top, c.bottom));
        long long in_diff = 0, out_diff = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * c.width + x;
                if ((ours[i] & 0xFFFFFF) == (theirs[i] & 0xFFFFFF)) {
                    continue;
                }
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                (inside ? in_diff : out_diff) += 1;
                if (shown < show) {
                    std::printf("  case %d (%d %d %d %d \"%s\"): (%d, %d) ours 0x%06x gdi 0x%06x\n",
                                n, c.left, c.top, c.right, c.bottom, hex_text(c.text).c_str(), x, y,
                                ours[i] & 0xFFFFFF, theirs[i] & 0xFFFFFF);
                    ++shown;
                }
            }
        }
        if (x1 > x0 && y1 > y0) {
            inside_pixels += (x1 - x0) * (y1 - y0);
        }
        inside_diff += in_diff;
        outside_diff += out_diff;
        cases_with_diff += in_diff + out_diff > 0 ? 1 : 0;
        ++n;
    }
    const double share = inside_pixels > 0 ? static_cast<double>(inside_diff) / inside_pixels : 0.0;
    std::printf("font %s (GDI: \"%s\")\n", font_path.c_str(), facts.face.c_str());
    std::printf("%d cases, %d with differences; %lld of %lld pixels inside the rectangles differ "
                "(share %.6f, bound %.6f); %lld differ outside them\n",
                n, cases_with_diff, inside_diff, inside_pixels, share, max_share, outside_diff);
    if (n == 0) {
        std::fprintf(stderr, "no cases\n");
        return 1;
    }
    return share <= max_share && outside_diff == 0 ? 0 : 1;
}
