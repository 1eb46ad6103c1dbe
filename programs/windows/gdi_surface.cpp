// The drawing operations on GDI: no drawing object outlives the call that made it.
#include "programs/windows/gdi_surface.h"

#include <climits>
#include <cstring>

namespace rollvex {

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

void clear_store(GdiSurface& surface) {
    // SetBitmapBits counts bytes in a LONG; a buffer builder never makes a larger store.
    if (surface.pixels == nullptr || surface.pixel_bytes > static_cast<std::size_t>(LONG_MAX)) {
        return;
    }
    std::memset(surface.pixels, 0xFF, surface.pixel_bytes);
    SetBitmapBits(surface.bitmap, static_cast<DWORD>(surface.pixel_bytes), surface.pixels);
}

} // namespace

void gdi_draw(GdiSurface& target, const DrawOp& op) {
    const int* a = op.args;
    switch (op.kind) {
    case DrawKind::clear:
        clear_store(target);
        return;
    case DrawKind::line: {
        ScopedPen pen(target.dc, op.colour);
        if (pen.ok()) {
            MoveToEx(target.dc, a[0], a[1], nullptr);
            LineTo(target.dc, a[2], a[3]);
        }
        return;
    }
    case DrawKind::ellipse: {
        ScopedPen pen(target.dc, op.colour);
        if (pen.ok()) {
            Ellipse(target.dc, a[0], a[1], a[2], a[3]);
        }
        return;
    }
    case DrawKind::arc: {
        ScopedPen pen(target.dc, colour_black);
        if (pen.ok()) {
            Arc(target.dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        }
        return;
    }
    case DrawKind::text: {
        // Without DT_SINGLELINE the vertical centring has no effect: the text starts at the top.
        RECT rect = {a[0], a[1], a[2], a[3]};
        DrawTextA(target.dc, op.text.c_str(), -1, &rect, DT_CENTER | DT_VCENTER);
        return;
    }
    }
}

void gdi_replay(GdiSurface& target, const DrawingSurface& frame) {
    for (const DrawOp& op : frame.ops) {
        gdi_draw(target, op);
    }
}

} // namespace rollvex
