// The floor of any program of the editor's kind as a process of its own: the video system, a window of
// the editor's size and one Cairo frame in it, after which it ends. It tells that its frame went to the
// window as the editor does under VQ_CONTROL_DUMP, by replacing that file, so that the process
// benchmark waits for both programs alike.
#include "bench/StartupFloorFrame.h"
#include "vqframework/storage/VQFile.h"

#include <SDL.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    // The window layer's settings that change what a start costs: the X11 driver, and a window surface
    // in plain memory rather than a texture of a GL renderer.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!chosen || !*chosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
        return 1;
    }
    int status = 1;
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, VQ::Bench::FloorWindowWidth, VQ::Bench::FloorWindowHeight,
                                          SDL_WINDOW_SHOWN);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, VQ::Bench::FloorWindowWidth,
                                                          VQ::Bench::FloorWindowHeight);
    if (window) {
        VQ::Bench::DrawFloorFrame(surface);
        if (VQ::Bench::PresentFloorFrame(window, surface)) {
            status = 0;
            // Where the editor writes its dump: once the frame went to the window.
            if (const char* file = std::getenv("VQ_CONTROL_DUMP"); file && *file) {
                VQ::StringT<char16_t, char> path;
                path.AssignUTF8(file, static_cast<int32_t>(std::strlen(file)));
                static constexpr char Lines[] = "floor\tframe\n";
                if (VQ::WriteFileReplacing(path, Lines, sizeof Lines - 1) != VQ::S_OK) {
                    std::fprintf(stderr, "startup_floor: cannot write %s\n", file);
                    status = 1;
                }
            }
        } else {
            std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
        }
    } else {
        std::fprintf(stderr, "startup_floor: %s\n", SDL_GetError());
    }
    cairo_surface_destroy(surface);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
