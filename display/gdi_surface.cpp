// The drawing operations on GDI: every line, ellipse and arc gets its own pen, created, selected,
// used, deselected and deleted within the call, so no drawing object outlives it.
#include "display/gdi_surface.h"

#include <climits>
#include <cstring>

namespace {

// A one-pixel solid pen selected into the surface's device context for one drawing call. When
// the pen cannot be made or selected, ok() is false and the caller draws nothing.
class ScopedPen {
  public:
    ScopedPen(HDC dc, Colour colour) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, colour)) {
        if (pen_ != nullptr) {
            previous_ = SelectObject(dc_, pen_);
        }
    }
    ~ScopedPen() {
        if (ok()) {
            SelectObject(dc_, previous_);
        }
        if (pen_ != nullptr) {
            DeleteObject(pen_);
        }
    }
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

    bool ok() const { return pen_ != nullptr && previous_ != nullptr && previous_ != HGDI_ERROR; }

  private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ previous_ = nullptr;
};

} // namespace

void clear_white(DrawingSurface& surface) {
    // SetBitmapBits counts bytes in a LONG; a buffer builder never makes a larger store.
    if (surface.pixels == nullptr || surface.pixel_bytes > static_cast<std::size_t>(LONG_MAX)) {
        return;
    }
    std::memset(surface.pixels, 0xFF, surface.pixel_bytes);
    SetBitmapBits(surface.bitmap, static_cast<DWORD>(surface.pixel_bytes), surface.pixels);
}

void draw_line(DrawingSurface& surface, int x0, int y0, int x1, int y1, Colour colour) {
    ScopedPen pen(surface.dc, colour);
    if (pen.ok()) {
        MoveToEx(surface.dc, x0, y0, nullptr);
        LineTo(surface.dc, x1, y1);
    }
}

void draw_ellipse(DrawingSurface& surface, int left, int top, int right, int bottom,
                  Colour colour) {
    ScopedPen pen(surface.dc, colour);
    if (pen.ok()) {
        Ellipse(surface.dc, left, top, right, bottom);
    }
}

void draw_arc(DrawingSurface& surface, int left, int top, int right, int bottom, int xs, int ys,
              int xe, int ye) {
    ScopedPen pen(surface.dc, colour_black);
    if (pen.ok()) {
        Arc(surface.dc, left, top, right, bottom, xs, ys, xe, ye);
    }
}

void draw_text(DrawingSurface& surface, const char* text, int left, int top, int right,
               int bottom) {
    // Without DT_SINGLELINE the vertical centring has no effect: the text starts at the top.
    RECT rect = {left, top, right, bottom};
    DrawTextA(surface.dc, text, -1, &rect, DT_CENTER | DT_VCENTER);
}
