// Helpers of the Windows tests: a back buffer on the screen's device context and pixel reads.
#pragma once

#include <cstdio>
#include <string>

#include "programs/windows/back_buffer.h"
#include "programs/windows/gdi_surface.h"

using namespace rollvex;

// Colours as GetPixel reports them (0x00BBGGRR).
constexpr COLORREF pixel_white = 0xFFFFFF;
constexpr COLORREF body_colour = 0x0000A0;  // dark red
constexpr COLORREF wheel_colour = 0x00A000; // green
constexpr COLORREF axle_colour = 0xA00000;  // dark blue
constexpr COLORREF trail_colour = 0xE6E6E6; // light grey

// The pixel at (x, y) of the buffer's bitmap as drawn so far.
inline COLORREF pixel_at(const BackBuffer& buffer, int x, int y) {
    return GetPixel(buffer.surface.dc, x, y);
}

// How many pixels of the rectangle [left, right) x [top, bottom) are not white.
inline int marked_pixels(const BackBuffer& buffer, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            n += pixel_at(buffer, x, y) != pixel_white ? 1 : 0;
        }
    }
    return n;
}

// One operation drawn the way the program draws it: recorded by the portable call, then
// replayed onto GDI.
template <typename Record> void draw_on_gdi(GdiSurface& target, Record record) {
    DrawingSurface frame;
    record(frame);
    gdi_replay(target, frame);
}
inline void clear_white(GdiSurface& s) {
    draw_on_gdi(s, [](DrawingSurface& f) { clear_white(f); });
}
inline void draw_line(GdiSurface& s, int x0, int y0, int x1, int y1, Colour c) {
    draw_on_gdi(s, [&](DrawingSurface& f) { draw_line(f, x0, y0, x1, y1, c); });
}
inline void draw_ellipse(GdiSurface& s, int left, int top, int right, int bottom, Colour c) {
    draw_on_gdi(s, [&](DrawingSurface& f) { draw_ellipse(f, left, top, right, bottom, c); });
}
inline void draw_arc(GdiSurface& s, int left, int top, int right, int bottom, int xs, int ys,
                     int xe, int ye) {
    draw_on_gdi(s,
                [&](DrawingSurface& f) { draw_arc(f, left, top, right, bottom, xs, ys, xe, ye); });
}
inline void draw_text(GdiSurface& s, const char* text, int left, int top, int right, int bottom) {
    draw_on_gdi(s, [&](DrawingSurface& f) { draw_text(f, text, left, top, right, bottom); });
}

// "0x00bbggrr" for failure messages.
inline std::string hex_colour(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06lx", static_cast<unsigned long>(c));
    return text;
}
