#include "platform/window/Cursors.h"

#include "platform/window/EventLoop.h"

#include <SDL.h>

#include <map>
#include <string>

namespace VQ::Platform {

namespace {

// The drop-move pointer: an arrow with a small box below its tip, drawn here since the program ships
// no cursor images. '#' black, '.' white, anything else clear.
constexpr int32_t DropMoveSize = 20;
constexpr const char* DropMoveImage[DropMoveSize] = {
    "#                   ",
    "##                  ",
    "#.#                 ",
    "#..#                ",
    "#...#               ",
    "#....#              ",
    "#.....#             ",
    "#......#            ",
    "#.......#           ",
    "#....#####          ",
    "#..#.#              ",
    "#.# #.#             ",
    "##  #.#             ",
    "     #.#  ##########",
    "     #.#  #........#",
    "      #   #........#",
    "          #........#",
    "          #........#",
    "          #........#",
    "          ##########",
};

SDL_Cursor* MakeDropMoveCursor()
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, DropMoveSize, DropMoveSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    for (int32_t y = 0; y < DropMoveSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int32_t x = 0; x < DropMoveSize; ++x)
            row[x] = DropMoveImage[y][x] == '#' ? 0xFF000000u : DropMoveImage[y][x] == '.' ? 0xFFFFFFFFu : 0u;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 0, 0);
    SDL_FreeSurface(surface);
    return cursor;
}

SDL_Cursor* MakeCursor(std::u16string_view id)
{
    if (id == u"UI_CURSOR_ARROW")
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (id == u"UI_CURSOR_NO_DROP")
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
    if (id == u"UI_CURSOR_DROP_MOVE")
        return MakeDropMoveCursor();
    return nullptr;
}

// UI thread only, like every cursor call; never freed, as handles live as long as the process.
std::map<std::u16string, SDL_Cursor*>& Cache()
{
    static auto* cache = new std::map<std::u16string, SDL_Cursor*>();
    return *cache;
}

CursorHandle g_current = 0;

} // namespace

CursorHandle GetCursorById(std::u16string_view id)
{
    if (!StartVideo())
        return 0;
    auto& cache = Cache();
    const std::u16string key(id);
    auto found = cache.find(key);
    if (found == cache.end()) {
        SDL_Cursor* cursor = MakeCursor(id);
        if (!cursor)
            return 0;
        found = cache.emplace(key, cursor).first;
    }
    return reinterpret_cast<CursorHandle>(found->second);
}

CursorHandle SetCurrentCursor(CursorHandle cursor)
{
    const CursorHandle previous = g_current;
    if (cursor != g_current) {
        g_current = cursor;
        if (cursor)
            SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
    }
    return previous;
}

CursorHandle GetCurrentCursor()
{
    return g_current;
}

} // namespace VQ::Platform
