// The replay of a frame onto the pixel store.
#include "display/raster/rasterize.h"

#include <algorithm>
#include <cstddef>

#include "display/raster/arc.h"
#include "display/raster/ellipse.h"
#include "display/raster/line.h"
#include "display/raster/span.h"
#include "display/raster/text.h"

namespace rollvex {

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
        std::fill(target.pixels,
                  target.pixels + static_cast<std::size_t>(target.width) *
                                      static_cast<std::size_t>(target.height),
                  store_white);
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
