// The drawing surface of the Windows program: a memory device context with a bitmap selected and
// the 32-bit pixel store that clear_white loads into that bitmap.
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

// Owned by whoever builds it (the back buffer); the operations only draw through it. The device
// context's default brush (white) fills the ellipses, its default font writes the text.
struct DrawingSurface {
    HDC dc = nullptr;                // memory device context with bitmap selected
    HBITMAP bitmap = nullptr;        // width x height, compatible with the window's device context
    unsigned char* pixels = nullptr; // pixel store of pixel_bytes bytes, 4 per pixel
    std::size_t pixel_bytes = 0;
};
