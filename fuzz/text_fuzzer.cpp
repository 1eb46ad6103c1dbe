// libFuzzer target of the rasterizer's text: the font loader on any file contents, and the
// drawer on any text and rectangle with the glyphs of the installed font (or of the fuzzed
// font when it loads). The first byte chooses: even, the rest is a font file; odd, the rest
// is four 32-bit corners (little-endian) and then the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/raster/text.h"
#include "display/raster/text_font.h"

using namespace rollvex;

namespace {

const TextFont& installed_font() {
    static const TextFont font = [] {
        TextFont f;
        std::string error;
        load_text_font(find_text_font(), f, error);
        return f;
    }();
    return font;
}

// Draws into a small guarded view; a write outside it trips AddressSanitizer.
void draw(const TextFont& font, const char* text, const std::int32_t corners[4]) {
    constexpr int width = 64, height = 40;
    std::vector<std::uint32_t> store(static_cast<std::size_t>(width) * height, 0x808080);
    raster_text(PixelView{store.data(), width, height}, font, text, corners[0], corners[1],
                corners[2], corners[3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        TextFont font;
        std::string error;
        if (load_text_font_from_memory(data + 1, size - 1, font, error)) {
            const std::int32_t corners[4] = {-5, 2, 70, 38};
            draw(font, "Wj&x\n\x80\xff", corners);
        }
        return 0;
    }
    std::int32_t corners[4] = {};
    const std::size_t corner_bytes = sizeof corners;
    if (size < 1 + corner_bytes) {
        return 0;
    }
    std::memcpy(corners, data + 1, corner_bytes);
    const std::string text(reinterpret_cast<const char*>(data + 1 + corner_bytes),
                           size - 1 - corner_bytes);
    draw(installed_font(), text.c_str(), corners);
    return 0;
}
