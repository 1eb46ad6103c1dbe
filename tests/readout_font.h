// The panel's font for the tests and benchmarks that draw text, loaded once. Without one the
// reason goes to standard error and the font is empty (height 0).
#pragma once

#include <cstdio>
#include <string>

#include "display/raster/text_font.h"

using namespace rollvex;

inline const TextFont& readout_font() {
    static const TextFont loaded = [] {
        TextFont font;
        std::string error;
        if (!load_found_text_font(font, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
        }
        return font;
    }();
    return loaded;
}
