// The drawing operations the display uses. DrawingSurface is completed by exactly one
// implementation, chosen by what the build links: a recording one for tests and tools, GDI for
// the program. Coordinates are whole pixels, origin top-left, y downwards.
#pragma once

#include <cstdint>

// A 24-bit colour laid out 0x00BBGGRR (red in the low byte).
using Colour = std::uint32_t;

constexpr Colour colour_black = 0x000000;

struct DrawingSurface;

// Every pixel white.
void clear_white(DrawingSurface& surface);

// A one-pixel solid segment from (x0, y0) towards (x1, y1); the end pixel is not drawn.
void draw_line(DrawingSurface& surface, int x0, int y0, int x1, int y1, Colour colour);

// An ellipse in the bounding box, outlined one pixel wide in the colour and filled white.
void draw_ellipse(DrawingSurface& surface, int left, int top, int right, int bottom, Colour colour);

// A black arc of the ellipse in the box, counterclockwise on screen from the ray through
// (xs, ys) to the ray through (xe, ye).
void draw_arc(DrawingSurface& surface, int left, int top, int right, int bottom, int xs, int ys,
              int xe, int ye);

// Black text on white, centred between left and right, starting at the top edge, clipped to
// the rectangle.
void draw_text(DrawingSurface& surface, const char* text, int left, int top, int right, int bottom);
