// The floor's one frame, which the in-process start-up benchmark and the floor program both draw and
// present: a fill, frames and text in Cairo, copied to a window of the editor's size.
#pragma once

#include <SDL.h>
#include <cairo.h>

#include <cstdint>

namespace VQ::Bench {

constexpr int32_t FloorWindowWidth = 1200;
constexpr int32_t FloorWindowHeight = 550;

// Draws the frame into an image surface of the window's size.
inline void DrawFloorFrame(cairo_surface_t* surface)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.45, 0.47, 0.50);
    for (int32_t i = 0; i < 16; ++i) {
        cairo_rectangle(cr, 20.5 + i * 72, 300.5, 60, 60);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    for (int32_t i = 0; i < 16; ++i) {
        cairo_move_to(cr, 24 + i * 72, 380);
        cairo_show_text(cr, "Pad");
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

// Copies the frame to the window's surface and shows it; false with SDL's error set.
inline bool PresentFloorFrame(SDL_Window* window, cairo_surface_t* surface)
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    return target &&
           SDL_ConvertPixels(FloorWindowWidth, FloorWindowHeight, SDL_PIXELFORMAT_ARGB8888,
                             cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                             target->format->format, target->pixels, target->pitch) == 0 &&
           SDL_UpdateWindowSurface(window) == 0;
}

} // namespace VQ::Bench
