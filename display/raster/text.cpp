// Text layout and glyph blending of the rasterizer, from the prepared glyphs only.
#include "display/raster/text.h"

#include <algorithm>
#include <cstdint>

namespace rollvex {

namespace {

constexpr std::uint32_t black = 0x000000;

// The character codes the line parser treats specially.
constexpr unsigned char carriage_return = '\r';
constexpr unsigned char line_feed = '\n';
constexpr unsigned char prefix = '&';
constexpr unsigned char alpha_prefix = 0x1E; // hides itself and underlines the next character
constexpr unsigned char kana_prefix = 0x1F;  // hides itself and the next character

// A line keeps at most this many characters; the rest of it is read and dropped.
constexpr int max_line_chars = 1024;

// Coordinate sums as the platform computes them: 32-bit two's complement, wrapping.
int wrap(long long v) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

// A component darkened by a level: c * kept / 255, rounded down.
struct BlendTable {
    std::uint8_t value[text_full_level + 1][256];
    constexpr BlendTable() : value() {
        for (int level = 0; level <= text_full_level; ++level) {
            for (int c = 0; c < 256; ++c) {
                value[level][c] = static_cast<std::uint8_t>(c * text_level_kept[level] / 255);
            }
        }
    }
};
constexpr BlendTable blend_table;

std::uint32_t blend(std::uint32_t pixel, int level) {
    const std::uint8_t* row = blend_table.value[level];
    return static_cast<std::uint32_t>(row[(pixel >> 16) & 0xFF]) << 16 |
           static_cast<std::uint32_t>(row[(pixel >> 8) & 0xFF]) << 8 | row[pixel & 0xFF];
}

// A half-open box of pixels; empty when left >= right or top >= bottom.
struct Box {
    int left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

Box intersect(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The union of the boxes written so far.
struct Written {
    Box box{0, 0, 0, 0};
    void add(const Box& b) {
        if (b.empty()) {
            return;
        }
        box = box.empty() ? b
                          : Box{std::min(box.left, b.left), std::min(box.top, b.top),
                                std::max(box.right, b.right), std::max(box.bottom, b.bottom)};
    }
};

void fill(PixelView view, const Box& box, std::uint32_t colour) {
    for (int y = box.top; y < box.bottom; ++y) {
        std::uint32_t* row = view.pixels + static_cast<std::size_t>(y) * view.width;
        std::fill(row + box.left, row + box.right, colour);
    }
}

// One glyph with its box's top-left corner at (x, y), blended into the view where it meets
// the clip box; only its runs of marking levels are visited. over_white: every pixel under the
// box is known to be white, so the prepared results over white are copied.
void draw_glyph(PixelView view, const TextFont& font, const TextGlyph& g, int x, int y,
                const Box& clip, bool over_white, Written& written) {
    if (g.span_count == 0) {
        return;
    }
    const Box box = intersect({x, y, wrap(static_cast<long long>(x) + g.width),
                               wrap(static_cast<long long>(y) + g.height)},
                              clip);
    if (box.empty()) {
        return;
    }
    written.add(box);
    // The box is not empty, so x + width and y + height did not wrap: no sum below overflows.
    const TextSpan* span = font.spans.data() + g.first_span;
    const TextSpan* end = span + g.span_count;
    for (; span != end; ++span) {
        const int py = y + span->row;
        if (py < box.top || py >= box.bottom) {
            continue;
        }
        const int from = std::max(x + span->start, box.left);
        const int to = std::min(x + span->start + span->length, box.right);
        if (from >= to) {
            continue;
        }
        const std::size_t first =
            g.offset + static_cast<std::size_t>(span->row) * g.width + (from - x);
        std::uint32_t* row = view.pixels + static_cast<std::size_t>(py) * view.width;
        if (over_white) {
            std::copy(font.on_white.data() + first, font.on_white.data() + first + (to - from),
                      row + from);
            continue;
        }
        const std::uint8_t* levels = font.levels.data() + first;
        for (int px = from; px < to; ++px) {
            const int level = *levels++;
            const std::uint32_t under = row[px];
            row[px] =
                under == store_white ? font.on_white[first + (px - from)] : blend(under, level);
        }
    }
}

int extent(const TextFont& font, const unsigned char* chars, int count) {
    long long sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += font.glyphs[chars[i]].advance;
    }
    return wrap(sum);
}

// One line width pixels wide (its extent) drawn from (x, y), its top-left corner: the white
// box, then the glyphs.
void draw_line_text(PixelView view, const TextFont& font, const unsigned char* chars, int count,
                    int width, int x, int y, const Box& clip, Written& written) {
    const int baseline = wrap(static_cast<long long>(y) + font.ascent);
    const Box box =
        intersect({x, y, wrap(static_cast<long long>(x) + width),
                   wrap(static_cast<long long>(baseline) + (font.height - font.ascent))},
                  clip);
    if (!box.empty()) {
        fill(view, box, store_white);
        written.add(box);
    }
    // A glyph box inside the white box that starts right of every earlier glyph's box lies on
    // white only (glyph boxes stay within the line's ascent and descent).
    const long long white_left = x;
    const long long white_right = static_cast<long long>(x) + width;
    long long marked_right = white_left;
    int pen = x;
    for (int i = 0; i < count; ++i) {
        const TextGlyph& g = font.glyphs[chars[i]];
        const int gx = wrap(static_cast<long long>(pen) + g.left);
        const bool over_white =
            gx >= marked_right && static_cast<long long>(gx) + g.width <= white_right;
        draw_glyph(view, font, g, gx, wrap(static_cast<long long>(baseline) - g.top), clip,
                   over_white, written);
        if (g.span_count > 0) {
            marked_right = std::max(marked_right, static_cast<long long>(gx) + g.width);
        }
        pen = wrap(static_cast<long long>(pen) + g.advance);
    }
}

// The one-pixel underline of the prefixed character: a horizontal line from the character's
// left edge to one pixel before its right edge, end pixel left out, tested against the
// rectangle as given (corners unordered) and cut to the view only.
void draw_underline(PixelView view, const TextFont& font, const unsigned char* chars, int offset,
                    int x, int y, int left, int top, int right, int bottom, Written& written) {
    int start = wrap(static_cast<long long>(x) + extent(font, chars, offset));
    int end = wrap(static_cast<long long>(x) + extent(font, chars, offset + 1) - 1);
    if (start > right || end < left || y < top || y > bottom) {
        return;
    }
    start = std::max(start, left);
    end = std::min(end, right);
    if (y < 0 || y >= view.height || start == end) {
        return;
    }
    // From start towards end, end excluded.
    long long first = start < end ? start : static_cast<long long>(end) + 1;
    long long last = start < end ? static_cast<long long>(end) - 1 : start;
    first = std::max<long long>(first, 0);
    last = std::min<long long>(last, view.width - 1);
    if (first > last) {
        return;
    }
    std::uint32_t* row = view.pixels + static_cast<std::size_t>(y) * view.width;
    for (long long px = first; px <= last; ++px) {
        row[px] = black;
    }
    written.add({static_cast<int>(first), y, static_cast<int>(last) + 1, y + 1});
}

// The second look for the underlined character, when the last prefix had nothing after it
// on its line (or lay beyond the kept characters): the raw line is walked again, one raw
// character for each kept one, and the last prefix followed by a character other than '&'
// within the first kept_count steps counts. Hidden characters after byte 0x1F are not known to
// this walk, so it can land on another character, as the platform's does.
int last_prefixed(const unsigned char* raw, std::size_t raw_count, int kept_count) {
    int result = -1;
    for (int i = 0; i < kept_count && raw_count > 0; ++i, ++raw) {
        --raw_count;
        if (*raw == prefix || *raw == alpha_prefix) {
            ++raw;
            if (raw_count == 0) {
                break;
            }
            if (*raw != prefix) {
                result = i;
            }
            --raw_count;
        }
    }
    return result;
}

} // namespace

PixelRect raster_text(PixelView view, const TextFont& font, const char* text, int left, int top,
                      int right, int bottom) {
    Written written;
    if (text == nullptr || text[0] == '\0' || view.pixels == nullptr || view.width <= 0 ||
        view.height <= 0) {
        return PixelRect{};
    }
    // Glyphs and boxes are clipped to the rectangle with its corners in order, within the view.
    const Box clip = intersect({std::min(left, right), std::min(top, bottom), std::max(left, right),
                                std::max(top, bottom)},
                               {0, 0, view.width, view.height});
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    unsigned char line[max_line_chars];
    int y = top;
    bool more = true;
    bool last_line = false;
    while (more && !last_line) {
        last_line = wrap(static_cast<long long>(y) + font.height) > bottom;
        int len = 0;
        int underlined = -1;
        const unsigned char* const line_start = p;
        // Copy up to the line's end, applying the prefix characters; the last one counts.
        while (*p != '\0' && *p != carriage_return && *p != line_feed) {
            const bool final_char = p[1] == '\0';
            if (!final_char && (*p == prefix || *p == alpha_prefix)) {
                ++p;
                if (*p == prefix) {
                    if (len < max_line_chars) {
                        line[len++] = *p;
                    }
                    ++p;
                } else {
                    underlined = len;
                }
                continue;
            }
            if (!final_char && *p == kana_prefix) {
                p += 2;
                continue;
            }
            if (len < max_line_chars) {
                line[len++] = *p;
            }
            ++p;
        }
        if (underlined >= len) {
            underlined = last_prefixed(line_start, static_cast<std::size_t>(p - line_start), len);
        }
        // A line ends at CR, LF, or one of each in either order.
        if (*p == carriage_return || *p == line_feed) {
            const unsigned char first = *p++;
            if ((*p == carriage_return || *p == line_feed) && *p != first) {
                ++p;
            }
        }
        more = *p != '\0';
        if (len > 0) {
            const int width = extent(font, line, len);
            const int x = wrap(static_cast<long long>(left) + right - width) / 2;
            draw_line_text(view, font, line, len, width, x, y, clip, written);
            if (underlined >= 0 && underlined < len) {
                draw_underline(view, font, line, underlined, x,
                               wrap(static_cast<long long>(y) + font.ascent + 1), left, top, right,
                               bottom, written);
            }
        }
        y = wrap(static_cast<long long>(y) + font.height);
    }
    return PixelRect{written.box.left, written.box.top, written.box.right, written.box.bottom};
}

} // namespace rollvex
