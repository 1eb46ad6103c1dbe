// PNG writing, row by row so that a large picture needs no second copy of the store.
#include "drive/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rollvex {

namespace {

// What libpng's error callback leaves for write_png: the message, and where to jump back to.
struct PngFault {
    std::jmp_buf jump;
    char message[256];
};

// libpng calls this for a fatal error and must not return. Nothing between the setjmp in
// write_rows and here has a destructor to run: only libpng's own C frames.
[[noreturn]] void on_error(png_structp png, png_const_charp text) {
    const int error = errno; // a failed write leaves its reason here
    PngFault* fault = static_cast<PngFault*>(png_get_error_ptr(png));
    std::snprintf(fault->message, sizeof fault->message, error != 0 ? "%s (%s)" : "%s", text,
                  error != 0 ? std::strerror(error) : "");
    std::longjmp(fault->jump, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The rows through libpng, with row (view.width * 3 bytes) as the conversion buffer. Returns
// false with fault.message set. Holds no object with a destructor, so the longjmp is safe.
bool write_rows(png_structp png, png_infop info, PixelView view, std::uint8_t* row,
                PngFault& fault) {
    if (setjmp(fault.jump) != 0) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(view.width),
                 static_cast<png_uint_32>(view.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t width = static_cast<std::size_t>(view.width);
    for (int y = 0; y < view.height; ++y) {
        const std::uint32_t* in = view.pixels + static_cast<std::size_t>(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(in[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(in[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool write_png(std::FILE* file, PixelView view, std::string& message) {
    if (view.pixels == nullptr || view.width <= 0 || view.height <= 0) {
        message = "no pixels to write";
        return false;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(view.width) * 3);
    PngFault fault{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &fault, on_error, on_warning);
    if (png == nullptr) {
        message = "cannot start the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        message = "cannot start the PNG writer";
        return false;
    }
    png_init_io(png, file);
    errno = 0;
    const bool ok = write_rows(png, info, view, row.data(), fault);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        message = fault.message;
    }
    return ok;
}

} // namespace rollvex
