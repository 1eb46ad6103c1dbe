// The SDL window and where its picture lives, kept at the drawable's size in pixels (the client
// area; twice the window units on a high-density display), so that one buffer pixel is one
// screen pixel. On X11 the picture is drawn straight into the window's shared-memory surface;
// elsewhere into a streaming texture that the accelerated renderer copies unscaled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL_render.h>
#include <SDL_video.h>

#include "display/raster/damage.h"
#include "display/raster/pixel_view.h"
#include "display/raster/text_font.h"
#include "display/surface.h"

namespace rollvex {

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr; // texture mode only
    SDL_Texture* texture = nullptr;   // texture mode: width x height, none while either is 0
    SDL_Surface* surface = nullptr;   // surface mode: the window's own, SDL's to free
    bool surface_mode = false;
    int width = 0; // drawable size in pixels
    int height = 0;
    bool minimised = false;
    bool has_picture = false;         // the texture or surface holds a drawn frame
    bool locked = false;              // the frame is being drawn into the texture's memory
    std::vector<std::uint32_t> spare; // the frame when the target's rows are padded
    // Surface mode: the surface keeps the last frame, so a frame whitens only what the last one
    // drew and puts only the tiles that changed.
    bool kept_store = false; // this frame is drawn over the last one
    DamageGrid drawn;
    DamageGrid changed;
    // The operations of the frame the kept surface holds, while it holds one: a frame of the
    // same operations (the car at rest) is neither drawn nor put, and another puts only the
    // tiles of the operations that differ.
    KeptFrame last_frame;
    std::vector<DamageRect> changed_rects;
    std::vector<SDL_Rect> put_rects;
};

// Opens the window titled "Rollvex2018", resizable, with a client area of width x height
// window units. False with SDL's reason in message.
bool open_window(SdlWindow& w, int width, int height, std::string& message);

// Reads the drawable's size and rebuilds the picture's store when it changed. Call after a
// size event.
void update_window_size(SdlWindow& w);

// Builds the picture's store anew: the renderer lost its textures (a reset graphics device).
void rebuild_window_store(SdlWindow& w);

// The size the next frame is drawn at: the drawable's, or 0 x 0 while minimised or without a
// store (a size the renderer refuses).
int frame_width(const SdlWindow& w);
int frame_height(const SdlWindow& w);

// A place to draw the next frame into, frame_width x frame_height, then draw_picture and
// show_frame. False when there is none.
bool begin_frame(SdlWindow& w, PixelView& view);

// Draws the frame into the view begin_frame gave.
void draw_picture(SdlWindow& w, PixelView view, const DrawingSurface& frame, const TextFont& font);

// Shows the frame drawn since begin_frame: one upload (texture), or a put of the tiles that
// changed (surface).
void show_frame(SdlWindow& w);

// Shows the last frame again (the window was uncovered) without drawing a new one.
void show_last_frame(SdlWindow& w);

void close_window(SdlWindow& w);

} // namespace rollvex
