// The tiles a frame may have drawn in, and the redraw of a kept store through them.
#include "display/raster/damage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "display/raster/rasterize.h"
#include "display/raster/span.h"
#include "display/raster/text.h"

namespace rollvex {

namespace {

std::size_t tile_count(const DamageGrid& grid) {
    return static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows);
}

bool fits(const DamageGrid& grid, PixelView target) {
    return grid.width == target.width && grid.height == target.height &&
           grid.tiles.size() == tile_count(grid);
}

void mark_everything(DamageGrid& grid) {
    std::fill(grid.tiles.begin(), grid.tiles.end(), std::uint8_t{1});
}

// Marks the tiles of the pixels [left, right] x [top, bottom] that lie in the store.
void mark_pixels(DamageGrid& grid, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom) {
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, grid.width - 1);
    bottom = std::min<std::int64_t>(bottom, grid.height - 1);
    if (left > right || top > bottom) {
        return;
    }
    for (std::int64_t row = top / damage_tile_size; row <= bottom / damage_tile_size; ++row) {
        std::uint8_t* tiles = grid.tiles.data() + row * grid.columns;
        std::fill(tiles + left / damage_tile_size, tiles + right / damage_tile_size + 1,
                  std::uint8_t{1});
    }
}

// Each run of marked tiles in a row of tiles, as a rectangle of the store cut to its edges.
template <typename Visit> void for_each_run(const DamageGrid& grid, Visit visit) {
    for (int row = 0; row < grid.rows; ++row) {
        const std::uint8_t* tiles =
            grid.tiles.data() + static_cast<std::size_t>(row) * grid.columns;
        int column = 0;
        while (column < grid.columns) {
            if (tiles[column] == 0) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < grid.columns && tiles[column] != 0) {
                ++column;
            }
            const int x = first * damage_tile_size;
            const int y = row * damage_tile_size;
            visit(row, DamageRect{x, y, std::min(column * damage_tile_size, grid.width) - x,
                                  std::min(y + damage_tile_size, grid.height) - y});
        }
    }
}

// Marks in `into` every tile marked in `from` (grids of one size).
void add_marks(DamageGrid& into, const DamageGrid& from) {
    for (std::size_t i = 0; i < into.tiles.size(); ++i) {
        into.tiles[i] |= from.tiles[i];
    }
}

} // namespace

void reset_damage(DamageGrid& grid, int width, int height, bool everything) {
    grid.width = std::max(width, 0);
    grid.height = std::max(height, 0);
    grid.columns = (grid.width + damage_tile_size - 1) / damage_tile_size;
    grid.rows = (grid.height + damage_tile_size - 1) / damage_tile_size;
    grid.tiles.assign(tile_count(grid), everything ? 1 : 0);
}

void mark_damage(DamageGrid& grid, const DrawOp& op) {
    if (op.kind == DrawKind::clear) {
        mark_everything(grid);
        return;
    }
    const int used = op.kind == DrawKind::arc ? 8 : 4;
    for (int i = 0; i < used; ++i) {
        if (op.args[i] <= -far_coordinate || op.args[i] >= far_coordinate) {
            mark_everything(grid);
            return;
        }
    }
    const int* a = op.args;
    mark_pixels(grid, std::int64_t{std::min(a[0], a[2])} - 1,
                std::int64_t{std::min(a[1], a[3])} - 1, std::int64_t{std::max(a[0], a[2])} + 1,
                std::int64_t{std::max(a[1], a[3])} + 1);
}

namespace {

// Marks the tiles an operation may have written: for a text the box it was written in.
void mark_reach(DamageGrid& grid, const DrawOp& op, const PixelRect& text_box) {
    if (op.kind != DrawKind::text) {
        mark_damage(grid, op);
    } else if (text_box.left < text_box.right && text_box.top < text_box.bottom) {
        mark_pixels(grid, text_box.left, text_box.top, text_box.right - 1, text_box.bottom - 1);
    }
}

// How far ahead in either list the pairing looks for the other's operation: a trail that lost
// its oldest segment and gained a newest one pairs after a skip of one.
constexpr std::size_t look_ahead = 8;

// Pairs the last frame's operations with this frame's in order (each pair the same operation)
// and marks the reach of every operation left unpaired in either. Any pairing in order will
// do: a tile reached by paired operations alone sees the same operations in the same order.
void mark_unpaired(const KeptFrame& last, const DrawingSurface& frame,
                   const std::vector<PixelRect>& boxes, DamageGrid& changed) {
    const std::vector<DrawOp>& a = last.frame.ops;
    const std::vector<DrawOp>& b = frame.ops;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (same_op(a[i], b[j])) {
            ++i;
            ++j;
            continue;
        }
        std::size_t skip_a = 0; // a[i + skip_a] pairs with b[j]; 0 for none found
        std::size_t skip_b = 0;
        for (std::size_t k = 1; k <= look_ahead && i + k < a.size() && skip_a == 0; ++k) {
            skip_a = same_op(a[i + k], b[j]) ? k : 0;
        }
        for (std::size_t k = 1; k <= look_ahead && j + k < b.size() && skip_b == 0; ++k) {
            skip_b = same_op(a[i], b[j + k]) ? k : 0;
        }
        if (skip_a != 0 && (skip_b == 0 || skip_a <= skip_b)) {
            for (const std::size_t end = i + skip_a; i < end; ++i) {
                mark_reach(changed, a[i], last.text_boxes[i]);
            }
        } else if (skip_b != 0) {
            for (const std::size_t end = j + skip_b; j < end; ++j) {
                mark_reach(changed, b[j], boxes[j]);
            }
        } else {
            mark_reach(changed, a[i], last.text_boxes[i]);
            mark_reach(changed, b[j], boxes[j]);
            ++i;
            ++j;
        }
    }
    for (; i < a.size(); ++i) {
        mark_reach(changed, a[i], last.text_boxes[i]);
    }
    for (; j < b.size(); ++j) {
        mark_reach(changed, b[j], boxes[j]);
    }
}

bool starts_with_clear(const DrawingSurface& frame) {
    return !frame.ops.empty() && frame.ops.front().kind == DrawKind::clear;
}

} // namespace

void rasterize_over(const DrawingSurface& frame, PixelView target, const TextFont& font,
                    DamageGrid& drawn, DamageGrid& changed, KeptFrame& last) {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) {
        return;
    }
    const bool pair_ops = fits(drawn, target) && last.valid &&
                          last.text_boxes.size() == last.frame.ops.size() &&
                          starts_with_clear(last.frame) && starts_with_clear(frame);
    if (!fits(drawn, target)) {
        reset_damage(drawn, target.width, target.height, true);
    }
    // What may change is what was drawn before each clear and what is drawn after the last.
    reset_damage(changed, target.width, target.height, false);
    last.scratch.assign(frame.ops.size(), PixelRect{});
    for (std::size_t i = 0; i < frame.ops.size(); ++i) {
        const DrawOp& op = frame.ops[i];
        if (op.kind == DrawKind::clear) {
            for_each_run(drawn, [&](int, const DamageRect& r) {
                fill_rect(target, PixelRect{r.x, r.y, r.x + r.width, r.y + r.height}, store_white);
            });
            add_marks(changed, drawn);
            std::fill(drawn.tiles.begin(), drawn.tiles.end(), std::uint8_t{0});
            continue;
        }
        if (op.kind == DrawKind::text) {
            // The readouts' rectangles are far wider and taller than their lines: the box the
            // text was written in is marked instead.
            const PixelRect r = raster_text(target, font, op.text.c_str(), op.args[0], op.args[1],
                                            op.args[2], op.args[3]);
            last.scratch[i] = r;
            mark_reach(drawn, op, r);
            continue;
        }
        rasterize_op(op, target, font);
        mark_damage(drawn, op);
    }
    add_marks(changed, drawn);
    if (pair_ops) {
        reset_damage(changed, target.width, target.height, false);
        mark_unpaired(last, frame, last.scratch, changed);
    }
    last.frame.ops = frame.ops;
    last.text_boxes.swap(last.scratch);
    last.valid = true;
}

void damage_rects(const DamageGrid& grid, std::vector<DamageRect>& rects) {
    rects.clear();
    std::vector<std::size_t> open; // the rectangles that reach down to the current row's top
    std::vector<std::size_t> next; // ... and those that reach its bottom
    constexpr std::size_t taken = SIZE_MAX; // an open rectangle a run of this row continued
    int current_row = -1;
    for_each_run(grid, [&](int row, const DamageRect& run) {
        if (row != current_row) {
            if (row == current_row + 1) {
                open.swap(next);
            } else {
                open.clear();
            }
            next.clear();
            current_row = row;
        }
        for (std::size_t& i : open) {
            if (i != taken && rects[i].x == run.x && rects[i].width == run.width) {
                rects[i].height += run.height;
                next.push_back(i);
                i = taken;
                return;
            }
        }
        next.push_back(rects.size());
        rects.push_back(run);
    });
}

} // namespace rollvex
