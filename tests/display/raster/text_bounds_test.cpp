// The text drawer writes only inside its view, its rectangle and the box it reports, for any
// rectangle and text: a guard band around the view must stay untouched, and nothing outside the
// rectangle changes except a prefixed character's underline on the row just below it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "display/raster/text.h"
#include "tests/readout_font.h"

using namespace rollvex;

namespace {

constexpr std::uint32_t guard = 0xA5A5A5;
constexpr std::uint32_t ground = 0x123456;
constexpr int band = 64; // guard words before and after the view

struct Rect {
    int left, top, right, bottom;
};

TEST(TextBounds, NoWriteOutsideTheViewOrTheRectangle) {
    const TextFont& font = readout_font();
    if (font.height == 0) {
        GTEST_SKIP() << "no font file installed";
    }
    std::vector<Rect> rects = {
        {10, 5, 90, 40},
        {90, 40, 10, 5},
        {-50, -50, 150, 150},
        {0, 0, 1, 1},
        {30, 30, 30, 60},
        {5, 20, 95, 20},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {INT_MAX - 10, 0, INT_MAX, 50},
        {0, INT_MAX - 5, 80, INT_MAX},
        {INT_MIN, 0, INT_MIN + 90, 50},
        {-40, INT_MAX - 20, 80, INT_MIN + 20},
        {100000, 5, 100080, 40},
        {-100080, 5, -100000, 40},
        {99, 59, 100, 60},
    };
    rects.push_back({10, 5, 90, 5 + font.ascent + 1}); // the underline on the row below it
    std::string every_byte;
    for (int b = 1; b < 256; ++b) {
        every_byte += static_cast<char>(b);
    }
    const std::string texts[] = {"Wj &x", "a\nb\r\nc\n\rd",     every_byte, std::string(1500, 'M'),
                                 "&",     "under&line\n&second"};
    const int sizes[][2] = {{1, 1}, {3, 2}, {100, 60}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (const Rect& r : rects) {
            for (const std::string& text : texts) {
                std::vector<std::uint32_t> store(static_cast<std::size_t>(w) * h + 2 * band, guard);
                std::fill(store.begin() + band, store.end() - band, ground);
                const PixelRect written =
                    raster_text(PixelView{store.data() + band, w, h}, font, text.c_str(), r.left,
                                r.top, r.right, r.bottom);
                for (int i = 0; i < band; ++i) {
                    ASSERT_EQ(store[i], guard) << "before the view";
                    ASSERT_EQ(store[store.size() - 1 - i], guard) << "after the view";
                }
                const long long x0 = std::min(r.left, r.right), x1 = std::max(r.left, r.right);
                const long long y0 = std::min(r.top, r.bottom), y1 = std::max(r.top, r.bottom);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                        // An underline may sit on the rectangle's bottom row, y == bottom.
                        const bool underline_row = y == r.bottom && x >= x0 && x < x1;
                        const bool in_written = x >= written.left && x < written.right &&
                                                y >= written.top && y < written.bottom;
                        if ((!inside && !underline_row) || !in_written) {
                            ASSERT_EQ(store[band + static_cast<std::size_t>(y) * w + x], ground)
                                << "(" << x << ", " << y << ") outside " << r.left << " " << r.top
                                << " " << r.right << " " << r.bottom << " or the written box "
                                << written.left << " " << written.top << " " << written.right << " "
                                << written.bottom;
                        }
                    }
                }
            }
        }
    }
}

TEST(TextBounds, NothingToDrawLeavesTheViewAlone) {
    const TextFont& font = readout_font();
    std::vector<std::uint32_t> store(40 * 30, ground);
    const PixelView view{store.data(), 40, 30};
    raster_text(view, font, "", 0, 0, 40, 30);
    raster_text(view, font, nullptr, 0, 0, 40, 30);
    raster_text(view, font, "\n\r\n", 0, 0, 40, 30);
    raster_text(PixelView{nullptr, 40, 30}, font, "x", 0, 0, 40, 30);
    raster_text(PixelView{store.data(), 0, 30}, font, "x", 0, 0, 40, 30);
    raster_text(PixelView{store.data(), 40, -1}, font, "x", 0, 0, 40, 30);
    for (std::uint32_t p : store) {
        ASSERT_EQ(p, ground);
    }
}

} // namespace
