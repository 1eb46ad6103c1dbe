// The font loader: where it looks, what it says about files it cannot use, and the facts of
// the font it prepares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "display/raster/text_font.h"

using namespace rollvex;

namespace {

std::string temp_file(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(TextFont, UnusableFilesFailWithTheirNameAndReason) {
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {::testing::TempDir() + "no-such-font.ttf", "cannot open"},
        {temp_file("empty.ttf", ""), "not a font file"},
        {temp_file("garbage.ttf", std::string(4096, '\x5a')), "not a font file"},
        // A TrueType file holding only bitmap strikes: fonts-wine's own "System".
        {"/usr/share/wine/fonts/system.ttf", "not a scalable"},
    };
    for (const Case& c : cases) {
        if (c.path.rfind("/usr/", 0) == 0 && !std::ifstream(c.path)) {
            continue; // fonts-wine not installed
        }
        TextFont font;
        font.height = 99;
        std::string error;
        EXPECT_FALSE(load_text_font(c.path, font, error)) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(font.height, 0) << "a failed load leaves the font empty";
        EXPECT_TRUE(font.levels.empty());
    }
}

TEST(TextFont, EnvironmentOverrideComesFirst) {
    ASSERT_EQ(setenv("ROLLVEX_TEXT_FONT", "/somewhere/else.ttf", 1), 0);
    EXPECT_EQ(find_text_font(), "/somewhere/else.ttf");
    ASSERT_EQ(setenv("ROLLVEX_TEXT_FONT", "", 1), 0);
    const std::string found = find_text_font();
    ASSERT_EQ(unsetenv("ROLLVEX_TEXT_FONT"), 0);
    EXPECT_EQ(found, find_text_font()) << "an empty override counts as none";
    if (!found.empty()) {
        EXPECT_NE(
            std::find(text_font_search_paths().begin(), text_font_search_paths().end(), found),
            text_font_search_paths().end());
    }
}

// The prepared font stays within its own boxes: every glyph's levels lie inside the store and
// within 0 ... 16, and its box inside the line's ascent and descent, so the drawer can trust it.
TEST(TextFont, PreparedGlyphsAreWithinTheirBoxesAndTheLine) {
    const std::string path = find_text_font();
    if (path.empty()) {
        GTEST_SKIP() << "no font file installed";
    }
    TextFont font;
    std::string error;
    ASSERT_TRUE(load_text_font(path, font, error)) << error;
    EXPECT_EQ(font.height, 16);
    EXPECT_GT(font.ascent, 0);
    for (int b = 1; b < 256; ++b) {
        const TextGlyph& g = font.glyphs[b];
        EXPECT_GE(g.advance, 0) << b;
        EXPECT_LE(static_cast<std::size_t>(g.offset) + static_cast<std::size_t>(g.width) * g.height,
                  font.levels.size())
            << b;
        if (g.width > 0) {
            EXPECT_LE(g.top, font.ascent) << b;
            EXPECT_GE(g.top - g.height, font.ascent - font.height) << b;
        }
    }
    for (std::uint8_t level : font.levels) {
        ASSERT_LE(level, text_full_level);
    }
}

} // namespace
