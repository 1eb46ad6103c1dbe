// The frame's pixels: the font loaded once per process, the store converted to RGB bytes.
#include "frame.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "drive/timing.h" // max_frame_side

namespace py = pybind11;

namespace rollvex::binding {

namespace {

// The font the trace tool loads, found and loaded on the first frame. A failure is raised each
// time, so that a font installed later is then found.
const TextFont& readout_font() {
    static std::unique_ptr<TextFont> font;
    if (font == nullptr) {
        std::unique_ptr<TextFont> loaded(new TextFont());
        std::string message;
        if (!load_found_text_font(*loaded, message)) {
            throw std::runtime_error(message);
        }
        font = std::move(loaded);
    }
    return *font;
}

} // namespace

int frame_side(const py::handle& side, const char* what) {
    return static_cast<int>(whole_in(side, std::string("the frame's ") + what, 1, max_frame_side));
}

py::array frame_array(const Drive& drive, int width, int height) {
    const TextFont& font = readout_font();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[count]);
    if (pixels == nullptr) {
        throw std::bad_alloc();
    }
    py::array_t<std::uint8_t> rgb(
        {static_cast<py::ssize_t>(height), static_cast<py::ssize_t>(width), py::ssize_t{3}});
    std::uint8_t* out = rgb.mutable_data();
    {
        py::gil_scoped_release free;
        render_drive(drive, PixelView{pixels.get(), width, height}, font);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t p = pixels[i]; // 0x00RRGGBB
            out[3 * i] = static_cast<std::uint8_t>(p >> 16);
            out[3 * i + 1] = static_cast<std::uint8_t>(p >> 8);
            out[3 * i + 2] = static_cast<std::uint8_t>(p);
        }
    }
    return std::move(rgb);
}

} // namespace rollvex::binding
