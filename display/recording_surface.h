// The portable drawing surface: it draws nothing and records every operation with its
// whole-pixel arguments, colour and text, in order. Tests and the trace tool inspect it.
#pragma once

#include <string>
#include <vector>

#include "display/surface.h"

enum class DrawKind { clear, line, ellipse, arc, text };

// One recorded operation. args holds the operation's integers in call order: four for a line,
// an ellipse or a text rectangle, eight for an arc, none for a clear.
struct DrawOp {
    DrawKind kind = DrawKind::clear;
    int args[8] = {};
    Colour colour = colour_black;
    std::string text;
};

struct DrawingSurface {
    std::vector<DrawOp> ops;
};
