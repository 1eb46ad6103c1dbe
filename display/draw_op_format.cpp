// Drawing operations as text lines, one per operation.
#include "display/draw_op_format.h"

#include <cstdio>

namespace rollvex {

namespace {

void append_ints(std::string& line, const int* args, int count) {
    char number[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, " %d", args[i]);
        line += number;
    }
}

void append_colour(std::string& line, Colour colour) {
    char hex[16];
    std::snprintf(hex, sizeof hex, " 0x%06x", static_cast<unsigned>(colour));
    line += hex;
}

void append_quoted(std::string& line, const std::string& text) {
    line += " \"";
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            line += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            line += hex;
        }
    }
    line += '"';
}

} // namespace

std::string format_draw_op(const DrawOp& op) {
    std::string line;
    switch (op.kind) {
    case DrawKind::clear:
        line = "clear";
        break;
    case DrawKind::line:
        line = "line";
        append_ints(line, op.args, 4);
        append_colour(line, op.colour);
        break;
    case DrawKind::ellipse:
        line = "ellipse";
        append_ints(line, op.args, 4);
        append_colour(line, op.colour);
        break;
    case DrawKind::arc:
        line = "arc";
        append_ints(line, op.args, 8);
        break;
    case DrawKind::text:
        line = "text";
        append_ints(line, op.args, 4);
        append_quoted(line, op.text);
        break;
    }
    line += '\n';
    return line;
}

} // namespace rollvex
