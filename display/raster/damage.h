// Where in a kept pixel store a frame's operations may have drawn, as a grid of tiles, so that a
// shell keeping its store from frame to frame whitens only what the previous frame drew and
// shows only the tiles that changed. The frames are sparse (a car, a trail, a few gauges on
// white): most of the store is white in every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "display/raster/pixel_view.h"
#include "display/raster/span.h"
#include "display/raster/text_font.h"
#include "display/surface.h"

namespace rollvex {

// Pixels per side of a tile: small enough that a trail of short segments marks little more
// than it covers, large enough that a frame's tiles are a few hundred bytes and its changed
// rows a few dozen rectangles to show.
constexpr int damage_tile_size = 32;

struct DamageGrid {
    int width = 0; // the store's size in pixels
    int height = 0;
    int columns = 0; // tiles, the last column and row cut by the store's edge
    int rows = 0;
    std::vector<std::uint8_t> tiles; // row after row; nonzero where something may be drawn
};

// A store's rectangle [x, x + width) x [y, y + height) in pixels.
struct DamageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A grid for a width x height store with every tile marked (a store of unknown content) or
// none (a white one).
void reset_damage(DamageGrid& grid, int width, int height, bool everything);

// Marks every tile in which the operation may write a pixel: its box (the line's end points,
// the ellipse's, arc's or text's rectangle) and one pixel around it, cut to the store; the
// whole store for a clear, and for coordinates so far out that the drawing's sums could wrap.
void mark_damage(DamageGrid& grid, const DrawOp& op);

// The operations last drawn into a kept store, with the box each text was written in (the
// readouts' rectangles are far wider and taller than their lines).
struct KeptFrame {
    DrawingSurface frame;
    std::vector<PixelRect> text_boxes; // one for each operation; used for the texts
    bool valid = false;                // the store holds exactly this frame's pixels
    std::vector<PixelRect> scratch;    // the boxes of the frame being drawn
};

// Draws the frame into a store that holds the previous frame, whose reach `drawn` marks and
// which is white everywhere else, with the same pixels as rasterize draws into any store: a
// clear whitens only the tiles in `drawn`, and a text marks only the box its lines were written
// in. Afterwards `drawn` marks this frame's reach and `changed` (for the same size) the tiles
// whose pixels may differ from the previous frame's. A `drawn` of another size than the target
// counts as unknown content.
//
// Where `last` holds the previous frame and both begin with a clear, `changed` holds only the
// tiles of the operations that differ between the two: a tile's pixels follow from the
// operations that reach it, in order, so a tile that only operations kept in both frames reach,
// in the same order, comes out as it was. Afterwards `last` holds this frame.
void rasterize_over(const DrawingSurface& frame, PixelView target, const TextFont& font,
                    DamageGrid& drawn, DamageGrid& changed, KeptFrame& last);

// The grid's marked tiles as rectangles of the store, one for each run of marked tiles in a
// row of tiles, with a run that continues one of the row above in the same columns merged
// into it.
void damage_rects(const DamageGrid& grid, std::vector<DamageRect>& rects);

} // namespace rollvex
