// The picture sizes the frame benchmarks time, the same for the portable rasterizer and GDI so
// that their figures stand side by side.
#pragma once

struct Size {
    int width;
    int height;
};
constexpr Size sizes[] = {{800, 600}, {1920, 1080}, {3840, 2160}};
