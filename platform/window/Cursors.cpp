#include "platform/window/Cursors.h"

#include "platform/window/EventLoop.h"

#include <SDL.h>

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace VQ::Platform {

namespace {

// Pointers the system has no shape for are drawn here, since the program ships no cursor images:
// '#' black, '.' white, anything else clear. Every drawn pointer is as big as the drop pointers.
constexpr int32_t DrawnSize = 20;
using CursorImage = std::array<std::string, DrawnSize>;

// The drop-move pointer: an arrow with a small box below its tip, the hot spot at the tip.
constexpr const char* DropMoveImage[DrawnSize] = {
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
// The rows of the drop-move image that hold the arrow alone.
constexpr int32_t ArrowRows = 13;

// An arrow pointing up, the hot spot at its tip.
constexpr const char* UpArrowImage[] = {
    "    #",
    "   #.#",
    "  #...#",
    " #.....#",
    "#.......#",
    "###...###",
    "  #...#",
    "  #...#",
    "  #...#",
    "  #...#",
    "  #...#",
    "  #...#",
    "  #...#",
    "  #...#",
    "  #...#",
    "  #####",
};
constexpr int32_t UpArrowTipX = 4;

// Marks set onto an image by Stamp.
constexpr const char* PlusGlyph[] = {"  #  ", "#####", "  #  "};
constexpr const char* QuestionGlyph[] = {" ### ", "#   #", "    #", "   # ", "  #  ", "  #  ", "     ", "  #  "};

template <size_t Rows>
CursorImage ImageOf(const char* const (&rows)[Rows], size_t count = Rows)
{
    CursorImage image;
    for (size_t y = 0; y < image.size(); ++y) {
        image[y] = y < count ? rows[y] : "";
        image[y].resize(DrawnSize, ' ');
    }
    return image;
}

// Sets a glyph's pixels in black, with a white rim on the clear pixels around them so that it shows
// on any background.
template <size_t Rows>
void Stamp(CursorImage& image, const char* const (&glyph)[Rows], int32_t left, int32_t top)
{
    for (int32_t row = 0; row < int32_t(Rows); ++row)
        for (int32_t column = 0; glyph[row][column] != '\0'; ++column) {
            if (glyph[row][column] != '#')
                continue;
            const int32_t x = left + column;
            const int32_t y = top + row;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny)
                for (int32_t nx = x - 1; nx <= x + 1; ++nx)
                    if (ny >= 0 && ny < DrawnSize && nx >= 0 && nx < DrawnSize && image[ny][nx] == ' ')
                        image[ny][nx] = '.';
            image[y][x] = '#';
        }
}

CursorImage DrawDropMove()
{
    return ImageOf(DropMoveImage);
}

// The drop-move pointer with a plus in its box.
CursorImage DrawDropCopy()
{
    CursorImage image = ImageOf(DropMoveImage);
    Stamp(image, PlusGlyph, 12, 15);
    return image;
}

CursorImage DrawUpArrow()
{
    return ImageOf(UpArrowImage);
}

// The arrow with a question mark beside it.
CursorImage DrawHelp()
{
    CursorImage image = ImageOf(DropMoveImage, ArrowRows);
    Stamp(image, QuestionGlyph, 11, 1);
    return image;
}

SDL_Cursor* MakeDrawnCursor(const CursorImage& image, int32_t hotX, int32_t hotY)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, DrawnSize, DrawnSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    for (int32_t y = 0; y < DrawnSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int32_t x = 0; x < DrawnSize; ++x)
            row[x] = image[y][x] == '#' ? 0xFF000000u : image[y][x] == '.' ? 0xFFFFFFFFu : 0u;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    return cursor;
}

// Every id with a shape: a system shape, or one drawn here with its hot spot.
struct CursorShape {
    std::u16string_view id;
    SDL_SystemCursor system = SDL_SYSTEM_CURSOR_ARROW;
    CursorImage (*draw)() = nullptr;
    int32_t hotX = 0;
    int32_t hotY = 0;
};

constexpr CursorShape Shapes[] = {
    {u"UI_CURSOR_ARROW", SDL_SYSTEM_CURSOR_ARROW},
    {u"UI_CURSOR_IBEAM", SDL_SYSTEM_CURSOR_IBEAM},
    {u"UI_CURSOR_WAIT", SDL_SYSTEM_CURSOR_WAIT},
    {u"UI_CURSOR_CROSS", SDL_SYSTEM_CURSOR_CROSSHAIR},
    {u"UI_CURSOR_UP_ARROW", {}, DrawUpArrow, UpArrowTipX, 0},
    {u"UI_CURSOR_SIZE_ALL", SDL_SYSTEM_CURSOR_SIZEALL},
    {u"UI_CURSOR_SIZE_NWSE", SDL_SYSTEM_CURSOR_SIZENWSE},
    {u"UI_CURSOR_SIZE_NESW", SDL_SYSTEM_CURSOR_SIZENESW},
    {u"UI_CURSOR_SIZE_WE", SDL_SYSTEM_CURSOR_SIZEWE},
    {u"UI_CURSOR_SIZE_NS", SDL_SYSTEM_CURSOR_SIZENS},
    {u"UI_CURSOR_NO_DROP", SDL_SYSTEM_CURSOR_NO},
    {u"UI_CURSOR_HAND", SDL_SYSTEM_CURSOR_HAND},
    {u"UI_CURSOR_APP_STARTING", SDL_SYSTEM_CURSOR_WAITARROW},
    {u"UI_CURSOR_HELP", {}, DrawHelp},
    {u"UI_CURSOR_DROP_MOVE", {}, DrawDropMove},
    {u"UI_CURSOR_DROP_COPY", {}, DrawDropCopy},
};

SDL_Cursor* MakeCursor(std::u16string_view id)
{
    for (const CursorShape& shape : Shapes)
        if (shape.id == id)
            return shape.draw ? MakeDrawnCursor(shape.draw(), shape.hotX, shape.hotY)
                              : SDL_CreateSystemCursor(shape.system);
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
