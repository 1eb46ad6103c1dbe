// The replay of a frame onto the pixel store.
#include "display/raster/rasterize.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>

#include "display/raster/arc.h"
#include "display/raster/ellipse.h"
#include "display/raster/line.h"
#include "display/raster/span.h"
#include "display/raster/text.h"

namespace rollvex {

namespace {

// The whole store white. Where wchar_t is 32 bits wide, wmemset fills it at memset's speed (the
// C library's wide stores); elsewhere a plain fill.
void clear_store(PixelView target) {
    const std::size_t count =
        static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
    if constexpr (sizeof(wchar_t) == sizeof(std::uint32_t)) {
        std::wmemset(reinterpret_cast<wchar_t*>(target.pixels), static_cast<wchar_t>(store_white),
                     count);
    } else {
        std::fill(target.pixels, target.pixels + count, store_white);
    }
}

} // namespace

void rasterize_op(const DrawOp& op, PixelView target, const TextFont& font) {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) {
        return;
    }
    const int* a = op.args;
    // Most of a long trail can lie beyond the store's edges: a dot there costs no walk.
    if (op.kind != DrawKind::clear && box_outside_view(target, a[0], a[1], a[2], a[3])) {
        return;
    }
    switch (op.kind) {
    case DrawKind::clear:
        clear_store(target);
        return;
    case DrawKind::line:
        raster_line(target, a[0], a[1], a[2], a[3], store_pixel(op.colour));
        return;
    case DrawKind::ellipse:
        raster_ellipse(target, a[0], a[1], a[2], a[3], store_pixel(op.colour));
        return;
    case DrawKind::arc:
        raster_arc(target, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                   store_pixel(colour_black));
        return;
    case DrawKind::text:
        raster_text(target, font, op.text.c_str(), a[0], a[1], a[2], a[3]);
        return;
    }
}

void rasterize(const DrawingSurface& frame, PixelView target, const TextFont& font) {
    for (const DrawOp& op : frame.ops) {
        rasterize_op(op, target, font);
    }
}

} // namespace rollvex
