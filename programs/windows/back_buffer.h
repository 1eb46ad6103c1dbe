// The off-screen picture of the window: a memory device context with a bitmap of the client size
// and the pixel store behind it, built on every resize and released when replaced or at exit.
#pragma once

#include "programs/windows/gdi_surface.h"

namespace rollvex {

struct BackBuffer {
    GdiSurface surface;                // what the frame is drawn into
    HGDIOBJ original_bitmap = nullptr; // the memory DC's own bitmap, put back before deletion
    int width = 0;                     // pixels
    int height = 0;
};

// Whether a buffer is there to draw into and copy from.
bool back_buffer_exists(const BackBuffer& buffer);

// Releases whatever the buffer holds, then builds one of width x height compatible with the
// window's device context (window nullptr: the screen's), white until the first frame. A zero or
// negative size, a size whose store would not fit a bitmap load, or any allocation or GDI
// object that cannot be had leaves no buffer and returns false; nothing half-built is kept.
bool build_back_buffer(BackBuffer& buffer, HWND window, int width, int height);

// Restores the memory DC's original bitmap, deletes the bitmap and the DC and frees the store.
// Safe on an empty buffer and when called twice.
void release_back_buffer(BackBuffer& buffer);

} // namespace rollvex
