// Building and releasing the back buffer: the pixel store, the compatible bitmap and the memory
// device context that holds it.
#include "programs/windows/back_buffer.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace rollvex {

namespace {

constexpr std::size_t bytes_per_pixel = 4; // 32-bit pixels

// The store's size, or 0 when it is empty or too large: SetBitmapBits counts bytes in a LONG.
std::size_t store_bytes(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * bytes_per_pixel;
    return bytes > static_cast<std::uint64_t>(LONG_MAX) ? 0 : static_cast<std::size_t>(bytes);
}

} // namespace

bool back_buffer_exists(const BackBuffer& buffer) {
    return buffer.surface.dc != nullptr;
}

bool build_back_buffer(BackBuffer& buffer, HWND window, int width, int height) {
    release_back_buffer(buffer);
    const std::size_t bytes = store_bytes(width, height);
    if (bytes == 0) {
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (pixels == nullptr) {
        return false;
    }
    // A new buffer shows white until the next timer event draws a frame into it.
    std::memset(pixels, 0xFF, bytes);

    HDC window_dc = GetDC(window);
    if (window_dc == nullptr) {
        std::free(pixels);
        return false;
    }
    HBITMAP bitmap = CreateCompatibleBitmap(window_dc, width, height);
    if (bitmap != nullptr) {
        SetBitmapBits(bitmap, static_cast<DWORD>(bytes), pixels);
    }
    HDC dc = bitmap != nullptr ? CreateCompatibleDC(window_dc) : nullptr;
    HGDIOBJ original = dc != nullptr ? SelectObject(dc, bitmap) : nullptr;
    ReleaseDC(window, window_dc);
    if (original == nullptr || original == HGDI_ERROR) {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        std::free(pixels);
        return false;
    }
    buffer.surface.dc = dc;
    buffer.surface.bitmap = bitmap;
    buffer.surface.pixels = pixels;
    buffer.surface.pixel_bytes = bytes;
    buffer.original_bitmap = original;
    buffer.width = width;
    buffer.height = height;
    return true;
}

void release_back_buffer(BackBuffer& buffer) {
    GdiSurface& s = buffer.surface;
    if (s.dc != nullptr) {
        // A bitmap still selected into a DC cannot be deleted: put the DC's own one back first.
        SelectObject(s.dc, buffer.original_bitmap);
        DeleteDC(s.dc);
    }
    if (s.bitmap != nullptr) {
        DeleteObject(s.bitmap);
    }
    std::free(s.pixels);
    buffer = BackBuffer{};
}

} // namespace rollvex
