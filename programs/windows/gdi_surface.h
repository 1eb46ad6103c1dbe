// The GDI backend: a memory device context with a bitmap selected and the 32-bit pixel store
// that a clear loads into that bitmap, and the replay of a frame's operations onto it.
#pragma once

#include <cstddef>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "display/surface.h"

namespace rollvex {

// Owned by whoever builds it (the back buffer); the replay only draws through it. The device
// context's default brush (white) fills the ellipses, its default font writes the text.
struct GdiSurface {
    HDC dc = nullptr;                // memory device context with bitmap selected
    HBITMAP bitmap = nullptr;        // width x height, compatible with the window's device context
    unsigned char* pixels = nullptr; // pixel store of pixel_bytes bytes, 4 per pixel
    std::size_t pixel_bytes = 0;
};

// Draws one operation: a clear fills the store with 0xFF bytes and loads it into the bitmap;
// every line, ellipse and arc gets its own pen, created, selected, used, deselected and deleted
// within the call; text goes through DrawTextA.
void gdi_draw(GdiSurface& target, const DrawOp& op);

// Every operation of the frame in order.
void gdi_replay(GdiSurface& target, const DrawingSurface& frame);

} // namespace rollvex
