// The readouts' font as plain data: one prepared 17-level coverage bitmap per byte value, with
// its placement and advance, and the line metrics; loaded once from a font file with FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One glyph as the text drawer places it: its coverage box relative to the pen on the baseline.
struct TextGlyph {
    int left = 0;             // pixels from the pen to the box's left column (may be negative)
    int top = 0;              // pixels from the baseline up to the box's top row
    int width = 0;            // box columns; 0 for a glyph that marks nothing
    int height = 0;           // box rows
    int advance = 0;          // pixels the pen moves right after the glyph
    std::uint32_t offset = 0; // first of width * height levels in TextFont::levels, row by row
};

// Coverage levels run from 0 (untouched) to text_full_level (solid text colour).
constexpr int text_full_level = 16;

struct TextFont {
    int height = 0;        // pixels from a line's top to the next line's top (ascent + descent)
    int ascent = 0;        // pixels from a line's top down to its baseline
    TextGlyph glyphs[256]; // indexed by the text's byte value
    std::vector<std::uint8_t> levels; // all glyph boxes' coverage, 0 ... text_full_level
};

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

// The same from a font file already in memory (what the fuzz target feeds).
bool load_text_font_from_memory(const std::uint8_t* data, std::size_t size, TextFont& font,
                                std::string& error);
