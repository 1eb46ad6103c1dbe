// Loading the readouts' font with FreeType: the size, width scale, hinting, rounding and
// 17-level coverage that the default GDI font gets in a memory device context on Wine.
#include "display/raster/text_font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace rollvex {

namespace {

// The stock system font's logical size: 16 pixels of cell height (ascent + descent) and an
// average character width of 7 pixels, which GDI reaches by scaling the outlines horizontally.
constexpr long cell_height = 16;  // pixels
constexpr long average_width = 7; // pixels

// 26.6 fixed point: 64 units a pixel.
constexpr FT_Pos one_pixel = 64;

FT_Pos floor_pixel(FT_Pos v) {
    return v & -one_pixel;
}
FT_Pos ceil_pixel(FT_Pos v) {
    return (v + one_pixel - 1) & -one_pixel;
}

// Windows' MulDiv: a * b / c in 64 bits, rounded half away from zero.
long mul_div(long a, long b, long c) {
    if (c == 0) {
        return -1;
    }
    if (c < 0) {
        a = -a;
        c = -c;
    }
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<long>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Code page 1252, the ANSI code page of the DC's font: the Unicode character of each byte
// 0x80 ... 0x9F; the five bytes it leaves undefined stand for the C1 controls of their value.
constexpr std::uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned long unicode_of_byte(int byte) {
    return byte >= 0x80 && byte < 0xA0 ? cp1252_high[byte - 0x80]
                                       : static_cast<unsigned long>(byte);
}

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeLibrary() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// The size, scale and line metrics derived from the font's tables.
struct FontScale {
    long ppem = 0;        // pixels per em the outlines are hinted at
    long ascent = 0;      // pixels
    long descent = 0;     // pixels
    FT_Fixed x_scale = 0; // 16.16 horizontal scale that brings the average width to 7
    bool scaled = false;  // whether x_scale differs from 1
};

bool derive_scale(FT_Face face, FontScale& s, std::string& error) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (os2 == nullptr || hhea == nullptr || os2->version == 0xFFFFu) {
        error = "no OS/2 or horizontal header table";
        return false;
    }
    // Some fonts store the descent as a negative short in the unsigned field.
    const long win_descent = std::labs(static_cast<short>(os2->usWinDescent));
    long ascender = os2->usWinAscent;
    long descender = win_descent;
    if (ascender + descender == 0) {
        ascender = hhea->Ascender;
        descender = -hhea->Descender;
    }
    if (ascender + descender <= 0 || face->units_per_EM == 0) {
        error = "no usable ascent and descent";
        return false;
    }
    // A positive logical height is the cell height: ppem = em * height / (ascent + descent).
    s.ppem = mul_div(face->units_per_EM, cell_height, ascender + descender);
    if (s.ppem <= 0 || s.ppem > 0xFFFF) {
        error = "the cell height gives no usable size";
        return false;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.ppem)) != 0) {
        error = "the face cannot be set to its size";
        return false;
    }
    const FT_Fixed em_scale = FT_MulDiv(s.ppem, 1 << 16, face->units_per_EM);
    s.ascent = FT_MulFix(ascender, em_scale);
    s.descent = FT_MulFix(descender, em_scale);
    long natural_average = FT_MulFix(os2->xAvgCharWidth, em_scale);
    if (natural_average <= 0) {
        natural_average = 1;
    }
    const double ratio = static_cast<double>(average_width) / static_cast<double>(natural_average);
    s.x_scale = static_cast<FT_Fixed>(ratio * 65536.0);
    s.scaled = ratio != 1.0;
    return true;
}

// Renders one glyph into the font's level store and fills in its box and advance; false when
// FreeType cannot load it even unhinted.
// The glyph's runs of marking levels, row by row, from its levels already in the store.
void find_spans(TextGlyph& glyph, const std::vector<std::uint8_t>& levels,
                std::vector<TextSpan>& spans) {
    glyph.first_span = static_cast<std::uint32_t>(spans.size());
    for (int row = 0; row < glyph.height; ++row) {
        const std::uint8_t* line =
            levels.data() + glyph.offset + static_cast<std::size_t>(row) * glyph.width;
        int col = 0;
        while (col < glyph.width) {
            if (line[col] < text_lowest_marking_level) {
                ++col;
                continue;
            }
            const int start = col;
            while (col < glyph.width && line[col] >= text_lowest_marking_level) {
                ++col;
            }
            spans.push_back(TextSpan{row, start, col - start});
        }
    }
    glyph.span_count = static_cast<std::uint32_t>(spans.size()) - glyph.first_span;
}

bool prepare_glyph(FT_Face face, const FontScale& s, FT_UInt index, TextGlyph& glyph,
                   std::vector<std::uint8_t>& levels) {
    FT_Int32 flags =
        FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face, index, flags) != 0) {
        flags |= FT_LOAD_NO_HINTING;
        if (FT_Load_Glyph(face, index, flags) != 0) {
            return false;
        }
    }
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Glyph_Metrics m = slot->metrics;
    // Glyphs reaching beyond the line's ascent or descent are cut to them.
    const FT_Pos top = std::min<FT_Pos>(m.horiBearingY, s.ascent * one_pixel);
    const FT_Pos bottom = std::max<FT_Pos>(m.horiBearingY - m.height, -s.descent * one_pixel);
    m.horiBearingY = top;
    m.height = top - bottom;

    FT_Matrix matrix = {s.x_scale, 0, 0, 1 << 16};
    FT_BBox box;
    FT_Vector advance = {m.horiAdvance, 0};
    if (!s.scaled) {
        box.xMin = floor_pixel(m.horiBearingX);
        box.xMax = ceil_pixel(m.horiBearingX + m.width);
        box.yMax = ceil_pixel(m.horiBearingY);
        box.yMin = floor_pixel(m.horiBearingY - m.height);
    } else {
        // The box of the four transformed corners of the glyph's metrics box.
        for (int corner = 0; corner < 4; ++corner) {
            FT_Vector v = {m.horiBearingX + (corner & 1) * m.width,
                           m.horiBearingY - (corner >> 1) * m.height};
            FT_Vector_Transform(&v, &matrix);
            if (corner == 0) {
                box.xMin = box.xMax = v.x;
                box.yMin = box.yMax = v.y;
            } else {
                box.xMin = std::min(box.xMin, v.x);
                box.xMax = std::max(box.xMax, v.x);
                box.yMin = std::min(box.yMin, v.y);
                box.yMax = std::max(box.yMax, v.y);
            }
        }
        box.xMin = floor_pixel(box.xMin);
        box.xMax = ceil_pixel(box.xMax);
        box.yMin = floor_pixel(box.yMin);
        box.yMax = ceil_pixel(box.yMax);
        FT_Vector_Transform(&advance, &matrix);
    }
    glyph.advance = static_cast<int>(ceil_pixel(advance.x) / one_pixel);
    glyph.left = static_cast<int>(box.xMin / one_pixel);
    glyph.top = static_cast<int>(box.yMax / one_pixel);
    const long width = (box.xMax - box.xMin) / one_pixel;
    const long height = (box.yMax - box.yMin) / one_pixel;
    glyph.width = 0;
    glyph.height = 0;
    glyph.offset = static_cast<std::uint32_t>(levels.size());
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        return true; // nothing to mark (a space), or a box no readout glyph has
    }

    const long pitch = (width + 3) / 4 * 4;
    std::vector<unsigned char> gray(static_cast<std::size_t>(pitch * height), 0);
    FT_Bitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.pitch = static_cast<int>(pitch);
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    bitmap.buffer = gray.data();
    if (s.scaled) {
        FT_Outline_Transform(&slot->outline, &matrix);
    }
    FT_Outline_Translate(&slot->outline, -box.xMin, -box.yMin);
    if (FT_Outline_Get_Bitmap(face->glyph->library, &slot->outline, &bitmap) != 0) {
        return false;
    }
    glyph.width = static_cast<int>(width);
    glyph.height = static_cast<int>(height);
    // 256 grey levels down to the 17 the text drawer blends with.
    for (long row = 0; row < height; ++row) {
        for (long col = 0; col < width; ++col) {
            const int v = gray[static_cast<std::size_t>(row * pitch + col)];
            levels.push_back(static_cast<std::uint8_t>(v * (text_full_level + 1) / 256));
        }
    }
    return true;
}

} // namespace

const std::vector<std::string>& text_font_search_paths() {
    static const std::vector<std::string> paths = {
        // Debian's fonts-dejavu-core, the face Wine picks for the system font there.
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        // macOS with the font installed by Homebrew or by hand.
        "/opt/homebrew/share/fonts/DejaVuSans-Bold.ttf",
        "/Library/Fonts/DejaVuSans-Bold.ttf",
    };
    return paths;
}

std::string find_text_font() {
    const char* override_path = std::getenv("ROLLVEX_TEXT_FONT");
    if (override_path != nullptr && override_path[0] != '\0') {
        return override_path;
    }
    for (const std::string& path : text_font_search_paths()) {
        std::ifstream probe(path, std::ios::binary);
        if (probe) {
            return path;
        }
    }
    return "";
}

bool load_found_text_font(TextFont& font, std::string& error) {
    const std::string path = find_text_font();
    if (path.empty()) {
        font = TextFont{};
        error = "no font file for the panel's text: none of";
        for (const std::string& tried : text_font_search_paths()) {
            error += " " + tried;
        }
        error += " is there (install fonts-dejavu-core, or name a font file in ROLLVEX_TEXT_FONT)";
        return false;
    }
    return load_text_font(path, font, error);
}

bool load_text_font_from_memory(const std::uint8_t* data, std::size_t size, TextFont& font,
                                std::string& error) {
    font = TextFont{};
    FreeTypeLibrary ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (size == 0 || size > static_cast<std::size_t>(0x7FFFFFFF) ||
        FT_New_Memory_Face(ft.library, data, static_cast<FT_Long>(size), 0, &ft.face) != 0) {
        error = "not a font file FreeType can read";
        return false;
    }
    if (!FT_IS_SFNT(ft.face) || !FT_IS_SCALABLE(ft.face)) {
        error = "not a scalable TrueType or OpenType font";
        return false;
    }
    if (FT_Select_Charmap(ft.face, FT_ENCODING_UNICODE) != 0) {
        error = "no Unicode character map";
        return false;
    }
    FontScale s;
    if (!derive_scale(ft.face, s, error)) {
        return false;
    }
    TextFont loaded;
    loaded.ascent = static_cast<int>(s.ascent);
    loaded.height = static_cast<int>(s.ascent + s.descent);
    for (int byte = 1; byte < 256; ++byte) {
        const FT_UInt index = FT_Get_Char_Index(ft.face, unicode_of_byte(byte));
        TextGlyph& glyph = loaded.glyphs[byte];
        if (!prepare_glyph(ft.face, s, index, glyph, loaded.levels)) {
            char text[64];
            std::snprintf(text, sizeof text, "glyph %u (byte 0x%02x) cannot be loaded", index,
                          byte);
            error = text;
            return false;
        }
        find_spans(glyph, loaded.levels, loaded.spans);
    }
    loaded.on_white.reserve(loaded.levels.size());
    for (std::uint8_t level : loaded.levels) {
        const std::uint32_t c = text_level_kept[level]; // 255 * kept / 255
        loaded.on_white.push_back(c << 16 | c << 8 | c);
    }
    font = std::move(loaded);
    return true;
}

bool load_text_font(const std::string& path, TextFont& font, std::string& error) {
    font = TextFont{};
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open the font file " + path;
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read the font file " + path;
        return false;
    }
    std::string reason;
    if (!load_text_font_from_memory(bytes.data(), bytes.size(), font, reason)) {
        error = "font file " + path + ": " + reason;
        return false;
    }
    return true;
}

} // namespace rollvex
