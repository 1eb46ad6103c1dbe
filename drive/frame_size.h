// A picture size written WIDTHxHEIGHT, as the programs' size options take it.
#pragma once

#include <string>
#include <string_view>

namespace rollvex {

// WIDTHxHEIGHT (or WIDTHXHEIGHT): two whole decimal numbers from 1 to max_frame_side (leading
// zeros allowed). False with a message quoting the text otherwise.
bool parse_frame_size(std::string_view text, int& width, int& height, std::string& message);

} // namespace rollvex
