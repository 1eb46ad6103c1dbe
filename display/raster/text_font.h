// The readouts' font as plain data: one prepared 17-level coverage bitmap per byte value, with
// its placement and advance, and the line metrics; loaded once from a font file with FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rollvex {

// One glyph as the text drawer places it: its coverage box relative to the pen on the baseline.
struct TextGlyph {
    int left = 0;                 // pixels from the pen to the box's left column (may be negative)
    int top = 0;                  // pixels from the baseline up to the box's top row
    int width = 0;                // box columns; 0 for a glyph that marks nothing
    int height = 0;               // box rows
    int advance = 0;              // pixels the pen moves right after the glyph
    std::uint32_t offset = 0;     // first of width * height levels in TextFont::levels, row by row
    std::uint32_t first_span = 0; // the glyph's runs of marking levels in TextFont::spans
    std::uint32_t span_count = 0;
};

// A run of levels that change a pixel (2 and above) within one row of a glyph's box, so that
// the drawer skips the untouched rest.
struct TextSpan {
    int row = 0;    // box row, 0 at the top
    int start = 0;  // box column of the run's first pixel
    int length = 0; // pixels
};

// Coverage levels run from 0 (untouched) to text_full_level (solid text colour).
constexpr int text_full_level = 16;

// The fraction of the background each level keeps under black text, out of 255 (a component c
// becomes c * kept / 255, rounded down): 0 keeps it all, 16 none; the curve is gamma-like
// (about 77 x^0.43 read backwards). Level 1 leaves the pixel as it is, as measured on the
// platform.
constexpr std::uint8_t text_level_kept[text_full_level + 1] = {0xFF, 0xFF, 0xF0, 0xE9, 0xE1, 0xD9,
                                                               0xD0, 0xC7, 0xBD, 0xB2, 0xA7, 0x9A,
                                                               0x8C, 0x7C, 0x68, 0x4D, 0x00};

struct TextFont {
    int height = 0;        // pixels from a line's top to the next line's top (ascent + descent)
    int ascent = 0;        // pixels from a line's top down to its baseline
    TextGlyph glyphs[256]; // indexed by the text's byte value
    std::vector<std::uint8_t> levels;    // all glyph boxes' coverage, 0 ... text_full_level
    std::vector<std::uint32_t> on_white; // each level's pixel over white (0x00RRGGBB), as levels
    std::vector<TextSpan> spans;         // all glyphs' runs, glyph after glyph
};

// The lowest level that changes a pixel: level 1 leaves it as it is, as measured on the
// platform.
constexpr int text_lowest_marking_level = 2;

// Where the font is looked for, first found wins: the file named by the environment variable
// ROLLVEX_TEXT_FONT when it is set and not empty, else the first of the usual install paths
// (Debian's, then macOS's) that can be opened. Returns "" when none is there.
std::string find_text_font();

// The install paths find_text_font tries, in order, for messages that say where it looked.
const std::vector<std::string>& text_font_search_paths();

// Reads the font file and prepares every glyph at the size and width the default GDI font has
// in a memory device context (16 pixels from line top to line top, average width 7 pixels).
// On failure (a missing, unreadable or unusable file) returns false with a message naming the
// file and the reason; the font is left empty.
bool load_text_font(const std::string& path, TextFont& font, std::string& error);

// The font find_text_font finds, loaded. False with a message that says where it looked and
// how to name another file when none is there, or why the file it found cannot be used.
bool load_found_text_font(TextFont& font, std::string& error);

// The same from a font file already in memory (what the fuzz target feeds).
bool load_text_font_from_memory(const std::uint8_t* data, std::size_t size, TextFont& font,
                                std::string& error);

} // namespace rollvex
