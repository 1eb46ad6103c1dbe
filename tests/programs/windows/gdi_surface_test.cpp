// The GDI drawing operations on a real memory device context: colours, end pixels, fill, text
// placement, and that each call leaves the context's own pen selected.
#include <gtest/gtest.h>

#include "gdi_test_util.h"
#include "programs/windows/gdi_surface.h"

using namespace rollvex;

namespace {

constexpr Colour dark_red = 0x0000A0;
constexpr Colour green = 0x00A000;

// A white 200 x 150 buffer, the size every test here draws in.
struct Canvas {
    BackBuffer buffer;
    Canvas() { build_back_buffer(buffer, nullptr, 200, 150); }
    ~Canvas() { release_back_buffer(buffer); }
    GdiSurface& surface() { return buffer.surface; }
};

bool default_pen_selected(const GdiSurface& s) {
    return GetCurrentObject(s.dc, OBJ_PEN) == GetStockObject(BLACK_PEN);
}

TEST(GdiSurface, LineHasItsColourAndOmitsTheEndPixel) {
    Canvas c;
    ASSERT_TRUE(back_buffer_exists(c.buffer));
    draw_line(c.surface(), 10, 20, 30, 20, dark_red);
    draw_line(c.surface(), 50, 10, 50, 40, green);
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 10, 20)), hex_colour(dark_red));
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 29, 20)), hex_colour(dark_red));
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 30, 20)), hex_colour(pixel_white));
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 50, 39)), hex_colour(green));
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 50, 40)), hex_colour(pixel_white));
    // One pixel wide: nothing beside the segments.
    EXPECT_EQ(marked_pixels(c.buffer, 0, 0, 200, 150), 20 + 30);
}

TEST(GdiSurface, ClearWhiteRemovesEverythingDrawn) {
    Canvas c;
    draw_line(c.surface(), 0, 0, 199, 149, dark_red);
    draw_ellipse(c.surface(), 20, 20, 80, 80, green);
    ASSERT_GT(marked_pixels(c.buffer, 0, 0, 200, 150), 0);
    clear_white(c.surface());
    EXPECT_EQ(marked_pixels(c.buffer, 0, 0, 200, 150), 0);
}

TEST(GdiSurface, EllipseIsOutlinedInItsColourAndFilledWhite) {
    Canvas c;
    // Lines under the ellipse: its white fill must cover them.
    for (int y = 30; y < 70; y += 4) {
        draw_line(c.surface(), 0, y, 200, y, dark_red);
    }
    draw_ellipse(c.surface(), 40, 20, 120, 80, green);
    EXPECT_EQ(marked_pixels(c.buffer, 70, 40, 90, 60), 0);
    // The outline passes through the middles of the box's sides (the right and bottom edges
    // are exclusive, as for every GDI box).
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 40, 50)), hex_colour(green));
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 80, 20)), hex_colour(green));
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 80, 79)), hex_colour(green));
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 80, 80)), hex_colour(pixel_white));
    // Outside the box the lines stay.
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 10, 30)), hex_colour(dark_red));
}

TEST(GdiSurface, DialArcIsBlackAndLeavesTheLowerRightGap) {
    Canvas c;
    // A dial's arc about (100, 70): from the ray at 20 degrees below the rightward horizontal,
    // counterclockwise through the top, to the ray at 108 degrees.
    const int cx = 100;
    const int cy = 70;
    draw_arc(c.surface(), cx - 35, cy - 35, cx + 35, cy + 35, cx + 32, cy + 11, cx - 10, cy + 33);
    // Top, left and right of the circle are drawn, in black.
    EXPECT_GT(marked_pixels(c.buffer, cx - 2, cy - 36, cx + 3, cy - 33), 0);
    EXPECT_GT(marked_pixels(c.buffer, cx - 36, cy - 2, cx - 33, cy + 3), 0);
    EXPECT_GT(marked_pixels(c.buffer, cx + 33, cy - 2, cx + 36, cy + 3), 0);
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, cx, cy - 35)), hex_colour(colour_black));
    // The gap: 45 and 90 degrees clockwise from the right (lower right, straight down).
    EXPECT_EQ(marked_pixels(c.buffer, cx + 22, cy + 22, cx + 27, cy + 27), 0);
    EXPECT_EQ(marked_pixels(c.buffer, cx - 2, cy + 33, cx + 3, cy + 36), 0);
    // Nothing is filled.
    EXPECT_EQ(marked_pixels(c.buffer, cx - 20, cy - 20, cx + 20, cy + 20), 0);
}

TEST(GdiSurface, TextIsCentredStartsAtTheTopAndIsClipped) {
    Canvas c;
    // A tall rectangle: without single-line mode the vertical centring does nothing.
    draw_text(c.surface(), "WWWW", 20, 10, 180, 140);
    const int marked = marked_pixels(c.buffer, 0, 0, 200, 150);
    ASSERT_GT(marked, 0);
    EXPECT_EQ(marked_pixels(c.buffer, 0, 0, 200, 10), 0) << "above the top edge";
    EXPECT_EQ(marked_pixels(c.buffer, 0, 40, 200, 150), 0) << "not centred vertically";
    // Centred on x = 100: as much ink on either side.
    const int left = marked_pixels(c.buffer, 0, 0, 100, 150);
    const int right = marked_pixels(c.buffer, 100, 0, 200, 150);
    EXPECT_NEAR(left, right, marked / 5);
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 0, 0)), hex_colour(pixel_white));

    // A rectangle lower than the text cuts it off at its bottom edge.
    clear_white(c.surface());
    draw_text(c.surface(), "WWWW", 20, 10, 180, 14);
    EXPECT_GT(marked_pixels(c.buffer, 0, 10, 200, 14), 0);
    EXPECT_EQ(marked_pixels(c.buffer, 0, 14, 200, 150), 0);
}

TEST(GdiSurface, EveryOperationPutsTheOriginalPenBack) {
    Canvas c;
    ASSERT_TRUE(default_pen_selected(c.surface()));
    draw_line(c.surface(), 1, 1, 50, 50, dark_red);
    EXPECT_TRUE(default_pen_selected(c.surface()));
    draw_ellipse(c.surface(), 10, 10, 30, 30, green);
    EXPECT_TRUE(default_pen_selected(c.surface()));
    draw_arc(c.surface(), 10, 10, 30, 30, 30, 20, 10, 20);
    EXPECT_TRUE(default_pen_selected(c.surface()));
    draw_text(c.surface(), "x", 0, 0, 100, 20);
    EXPECT_TRUE(default_pen_selected(c.surface()));
}

TEST(GdiSurface, DrawingWithoutADeviceContextDoesNothing) {
    GdiSurface none;
    clear_white(none);
    draw_line(none, 0, 0, 10, 10, dark_red);
    draw_ellipse(none, 0, 0, 10, 10, dark_red);
    draw_arc(none, 0, 0, 10, 10, 10, 5, 0, 5);
    draw_text(none, "x", 0, 0, 10, 10);
    EXPECT_EQ(none.dc, nullptr);
}

TEST(GdiSurface, FarOffCoordinatesAreHarmless) {
    Canvas c;
    draw_line(c.surface(), -2147483647, -2147483647, 2147483647, 2147483647, dark_red);
    draw_ellipse(c.surface(), -2147483647, 5, 2147483647, 6, green);
    draw_line(c.surface(), 10, 10, 20, 10, dark_red);
    EXPECT_EQ(hex_colour(pixel_at(c.buffer, 15, 10)), hex_colour(dark_red));
    EXPECT_TRUE(default_pen_selected(c.surface()));
}

} // namespace
