// Window and picture store; the picture shown one stored pixel per drawable pixel.
#include "programs/sdl/window.h"

#include <cstring>

#include <SDL_hints.h>

#include "display/raster/rasterize.h"

namespace rollvex {

namespace {

constexpr char window_title[] = "Rollvex2018";

// 0x00RRGGBB words, as the rasterizer writes them.
constexpr Uint32 picture_format = SDL_PIXELFORMAT_RGB888;

void drop_store(SdlWindow& w) {
    if (w.texture != nullptr) {
        SDL_DestroyTexture(w.texture);
        w.texture = nullptr;
    }
    w.surface = nullptr; // the window's; SDL frees it on the next size or with the window
    w.has_picture = false;
    w.last_frame.valid = false;
}

// The surface's rows as the rasterizer needs them: the picture's format without padding.
bool surface_fits(const SDL_Surface* s) {
    return s->format->format == picture_format && s->pitch == s->w * 4;
}

} // namespace

bool open_window(SdlWindow& w, int width, int height, std::string& message) {
    // On X11 the window's surface is a shared-memory image that the server copies from: the
    // frame is drawn into it and put once per tick, nothing else. SDL would otherwise route
    // that surface through OpenGL, which on a machine without a graphics card (a virtual
    // display, a remote desktop) spends a third of a core in its software rasterizer. Other
    // video drivers (Wayland, macOS) get SDL's accelerated renderer and a streaming texture.
    // SDL_RENDER_DRIVER chooses the texture path on X11 too.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* render_driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    w.surface_mode = driver != nullptr && std::strcmp(driver, "x11") == 0 &&
                     (render_driver == nullptr || render_driver[0] == '\0');
    if (w.surface_mode) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // The texture is never scaled; should a backend scale, it must not blur.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    w.window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w.window == nullptr) {
        message = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    if (!w.surface_mode) {
        // No vertical sync: the 16 ms timer paces the frames, as on Windows.
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
        if (w.renderer == nullptr) {
            message = std::string("cannot draw into the window: ") + SDL_GetError();
            close_window(w);
            return false;
        }
    }
    update_window_size(w);
    return true;
}

void update_window_size(SdlWindow& w) {
    int width = 0;
    int height = 0;
    if (w.surface_mode) {
        SDL_GetWindowSizeInPixels(w.window, &width, &height);
    } else if (SDL_GetRendererOutputSize(w.renderer, &width, &height) != 0) {
        width = 0;
        height = 0;
    }
    if (w.surface_mode && width > 0 && height > 0) {
        // SDL replaces the window's surface after a size event; asking again is free when it
        // did not. The picture survives only if the surface does.
        SDL_Surface* surface = SDL_GetWindowSurface(w.window);
        if (surface != w.surface || width != w.width || height != w.height) {
            w.has_picture = false;
        }
        w.surface =
            surface != nullptr && surface->w == width && surface->h == height ? surface : nullptr;
        w.width = width;
        w.height = height;
        return;
    }
    const bool have_store = w.texture != nullptr || w.surface != nullptr;
    if (width == w.width && height == w.height && (have_store || width <= 0 || height <= 0)) {
        return;
    }
    drop_store(w);
    w.width = width;
    w.height = height;
    // A texture that cannot be had (a size beyond the renderer's) leaves the window without
    // frames until the next size; the simulation pauses as when minimised.
    if (width > 0 && height > 0) {
        w.texture = SDL_CreateTexture(w.renderer, picture_format, SDL_TEXTUREACCESS_STREAMING,
                                      width, height);
    }
}

void rebuild_window_store(SdlWindow& w) {
    drop_store(w);
    w.width = 0;
    w.height = 0;
    update_window_size(w);
}

int frame_width(const SdlWindow& w) {
    const bool have_store = w.texture != nullptr || w.surface != nullptr;
    return w.minimised || !have_store ? 0 : w.width;
}

int frame_height(const SdlWindow& w) {
    return frame_width(w) == 0 ? 0 : w.height;
}

bool begin_frame(SdlWindow& w, PixelView& view) {
    view.width = w.width;
    view.height = w.height;
    const std::size_t area = static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height);
    w.kept_store = false;
    if (w.surface != nullptr) {
        if (surface_fits(w.surface)) {
            view.pixels = static_cast<std::uint32_t*>(w.surface->pixels);
            w.kept_store = true;
            if (!w.has_picture) {
                reset_damage(w.drawn, w.width, w.height, true); // a new surface: content unknown
                w.last_frame.valid = false;
            }
        } else {
            w.spare.resize(area);
            view.pixels = w.spare.data();
        }
        return true;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (w.texture == nullptr || SDL_LockTexture(w.texture, nullptr, &pixels, &pitch) != 0) {
        return false;
    }
    w.locked = pitch == w.width * 4;
    if (w.locked) {
        view.pixels = static_cast<std::uint32_t*>(pixels);
    } else {
        // Padded rows: drawn beside and uploaded whole in show_frame.
        SDL_UnlockTexture(w.texture);
        w.spare.resize(area);
        view.pixels = w.spare.data();
    }
    return true;
}

void draw_picture(SdlWindow& w, PixelView view, const DrawingSurface& frame, const TextFont& font) {
    if (w.kept_store) {
        if (w.last_frame.valid && same_frame(frame, w.last_frame.frame)) {
            reset_damage(w.changed, w.width, w.height, false); // nothing to draw or put
            return;
        }
        rasterize_over(frame, view, font, w.drawn, w.changed, w.last_frame);
    } else {
        rasterize(frame, view, font);
        w.last_frame.valid = false;
    }
}

void show_frame(SdlWindow& w) {
    if (w.kept_store) {
        damage_rects(w.changed, w.changed_rects);
        w.put_rects.clear();
        for (const DamageRect& r : w.changed_rects) {
            w.put_rects.push_back(SDL_Rect{r.x, r.y, r.width, r.height});
        }
        if (!w.put_rects.empty()) {
            SDL_UpdateWindowSurfaceRects(w.window, w.put_rects.data(),
                                         static_cast<int>(w.put_rects.size()));
        }
        w.has_picture = true;
        return;
    }
    if (w.surface != nullptr) {
        if (!surface_fits(w.surface)) {
            // Another layout than the picture's: SDL converts while copying.
            SDL_ConvertPixels(w.width, w.height, picture_format, w.spare.data(), w.width * 4,
                              w.surface->format->format, w.surface->pixels, w.surface->pitch);
        }
    } else if (w.locked) {
        SDL_UnlockTexture(w.texture);
        w.locked = false;
    } else {
        SDL_UpdateTexture(w.texture, nullptr, w.spare.data(), w.width * 4);
    }
    w.has_picture = true;
    show_last_frame(w);
}

void show_last_frame(SdlWindow& w) {
    if (w.surface != nullptr) {
        if (!w.has_picture) {
            // Before the first frame of a size: white, as the Windows class's background.
            SDL_FillRect(w.surface, nullptr, SDL_MapRGB(w.surface->format, 255, 255, 255));
            w.has_picture = true;
        }
        SDL_UpdateWindowSurface(w.window);
        return;
    }
    if (w.renderer == nullptr) {
        return;
    }
    if (w.texture != nullptr && w.has_picture) {
        SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    } else {
        SDL_SetRenderDrawColor(w.renderer, 255, 255, 255, 255);
        SDL_RenderClear(w.renderer);
    }
    SDL_RenderPresent(w.renderer);
}

void close_window(SdlWindow& w) {
    drop_store(w);
    if (w.renderer != nullptr) {
        SDL_DestroyRenderer(w.renderer);
        w.renderer = nullptr;
    }
    if (w.window != nullptr) {
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
    }
}

} // namespace rollvex
