// Clipped rectangle fills of the pixel store.
#include "display/raster/span.h"

#include <algorithm>
#include <cstddef>

namespace rollvex {

bool box_outside_view(PixelView view, int x0, int y0, int x1, int y1) {
    for (const int c : {x0, y0, x1, y1}) {
        if (c <= -far_coordinate || c >= far_coordinate) {
            return false;
        }
    }
    return std::max(x0, x1) < -1 || std::min(x0, x1) > view.width || std::max(y0, y1) < -1 ||
           std::min(y0, y1) > view.height;
}

bool clip_to_view(PixelView view, PixelRect& rect) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, view.width);
    rect.bottom = std::min(rect.bottom, view.height);
    return rect.left < rect.right && rect.top < rect.bottom;
}

void fill_rect(PixelView view, PixelRect rect, std::uint32_t pixel) {
    if (view.pixels == nullptr || !clip_to_view(view, rect)) {
        return;
    }
    const std::size_t stride = static_cast<std::size_t>(view.width);
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::uint32_t* row = view.pixels + static_cast<std::size_t>(y) * stride;
        std::fill(row + rect.left, row + rect.right, pixel);
    }
}

} // namespace rollvex
