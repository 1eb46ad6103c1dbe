// The text lines of drawing operations: every kind, extreme coordinates, and texts with bytes
// that must not break the line.
#include "display/draw_op_format.h"

#include <gtest/gtest.h>

using namespace rollvex;

namespace {

TEST(DrawOpFormat, OperationLines) {
    DrawOp line;
    line.kind = DrawKind::line;
    int line_args[] = {385, 270, -415, 2147483647};
    std::copy(line_args, line_args + 4, line.args);
    line.colour = 0x0000A0;
    EXPECT_EQ(format_draw_op(line), "line 385 270 -415 2147483647 0x0000a0\n");

    DrawOp ellipse;
    ellipse.kind = DrawKind::ellipse;
    int ellipse_args[] = {398, 298, 402, 302};
    std::copy(ellipse_args, ellipse_args + 4, ellipse.args);
    ellipse.colour = 0xE6E6E6;
    EXPECT_EQ(format_draw_op(ellipse), "ellipse 398 298 402 302 0xe6e6e6\n");

    DrawOp arc;
    arc.kind = DrawKind::arc;
    int arc_args[] = {385, 125, 455, 195, 452, 171, 410, -2147483647 - 1};
    std::copy(arc_args, arc_args + 8, arc.args);
    EXPECT_EQ(format_draw_op(arc), "arc 385 125 455 195 452 171 410 -2147483648\n");

    DrawOp text;
    text.kind = DrawKind::text;
    int text_args[] = {10, 80, 410, 240};
    std::copy(text_args, text_args + 4, text.args);
    text.text = "f.lat front    -0.00 N";
    EXPECT_EQ(format_draw_op(text), "text 10 80 410 240 \"f.lat front    -0.00 N\"\n");
    text.text = std::string("a\"b\\c\nd\xe9\0", 9);
    EXPECT_EQ(format_draw_op(text), "text 10 80 410 240 \"a\\x22b\\x5cc\\x0ad\\xe9\\x00\"\n");

    DrawOp clear;
    clear.kind = DrawKind::clear;
    EXPECT_EQ(format_draw_op(clear), "clear\n");
}

} // namespace
