// The readouts' font for a build without FreeType: the glyphs the native loader prepared from
// the installed font, baked into a source file when the page is built.
#pragma once

#include "display/raster/text_font.h"

namespace rollvex {

// Fills font with the baked glyphs, levels, colours and spans.
void load_baked_text_font(TextFont& font);

} // namespace rollvex
