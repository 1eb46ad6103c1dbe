// Recorded drawing operations as the text lines the trace tool prints, so that a failing
// expectation on a frame shows the operations themselves.
#pragma once

#include <string>
#include <vector>

#include "display/draw_op_format.h"
#include "display/surface.h"

using namespace rollvex;

inline std::string describe(const DrawOp& op) {
    std::string line = format_draw_op(op);
    line.pop_back(); // the newline
    return line;
}

inline std::vector<std::string> describe_all(const std::vector<DrawOp>& ops) {
    std::vector<std::string> out;
    for (const DrawOp& op : ops) {
        out.push_back(describe(op));
    }
    return out;
}
