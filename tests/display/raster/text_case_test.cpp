// The comparison's case lines: what is read and what is refused.
#include <gtest/gtest.h>

#include <climits>

#include "tests/display/raster/text_case.h"

namespace {

TEST(TextCase, ReadsAllFieldsIncludingIntExtremes) {
    TextCase c;
    std::string error;
    ASSERT_TRUE(parse_text_case("800 600 1 -2147483648 5 2147483647 -7 41260a42", c, error))
        << error;
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.height, 600);
    EXPECT_EQ(c.background, 1);
    EXPECT_EQ(c.left, INT_MIN);
    EXPECT_EQ(c.top, 5);
    EXPECT_EQ(c.right, INT_MAX);
    EXPECT_EQ(c.bottom, -7);
    EXPECT_EQ(c.text, "A&\nB");
    ASSERT_TRUE(parse_text_case("1 1 0 0 0 1 1 -", c, error)) << error;
    EXPECT_EQ(c.text, "");
}

TEST(TextCase, RefusesMalformedLines) {
    const char* lines[] = {
        "",
        "800 600 0 0 0 10 10",       // no text field
        "800 600 0 0 0 10 10 41 42", // an extra field
        "0 600 0 0 0 10 10 41",      // empty store
        "3841 600 0 0 0 10 10 41",   // beyond 4K
        "800 2161 0 0 0 10 10 41",
        "800 600 2 0 0 10 10 41",          // no such background
        "800 600 0 2147483648 0 10 10 41", // beyond int
        "800 600 0 0x10 0 10 10 41",       // not decimal
        "800 600 0 0 0 10 10 414",         // odd digits
        "800 600 0 0 0 10 10 4g",          // not hex
        "800 600 0 0 0 10 10 4100",        // a zero byte
    };
    for (const char* line : lines) {
        TextCase c;
        std::string error;
        EXPECT_FALSE(parse_text_case(line, c, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

} // namespace
