// Draws the program's images from vector shapes: the sprite sheet of the skin's looks, the logos and
// the window icon at its sizes. The palette and the sheet's rectangles are those of the skin script
// (resources/tools/skin.py); a change there that moves a sprite is made here too.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Colour {
    double r, g, b, a;
};

constexpr Colour Hex(unsigned rgb, double alpha = 1.0)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// The palette.
constexpr Colour Window = Hex(0x202226);
constexpr Colour Body = Hex(0x2A2C30);
constexpr Colour Card = Hex(0x383B41);
constexpr Colour CardLine = Hex(0x4A4E56);
constexpr Colour Field = Hex(0x1B1D20);
constexpr Colour FieldLine = Hex(0x60646C);
constexpr Colour Text = Hex(0xE6E6E6);
constexpr Colour TextMuted = Hex(0xAEB2B8);
constexpr Colour Accent = Hex(0xF0A020);
constexpr Colour AboutText = Hex(0x333333);
constexpr Colour RubberTop = Hex(0x5A5F69);
constexpr Colour RubberBottom = Hex(0x41454D);

constexpr double CornerRadius = 6;
constexpr const char* FontFamily = "Liberation Sans";

void SetColour(cairo_t* cr, const Colour& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

bool Save(cairo_surface_t* surface, const std::string& path)
{
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Fills the current path with a top-to-bottom shade and outlines it.
void FillShaded(cairo_t* cr, double y, double height, const Colour& top, const Colour& bottom, double outline)
{
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, y, 0, y + height);
    cairo_pattern_add_color_stop_rgb(shade, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, shade);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    SetColour(cr, Field);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
}

// A rubber pad seen from above: a rounded square, lighter at the top, with a soft inner edge.
void DrawPad(cairo_t* cr, double x, double y, double size)
{
    const double inset = 2;
    RoundedRect(cr, x + inset, y + inset, size - 2 * inset, size - 2 * inset, 8);
    FillShaded(cr, y, size, RubberTop, RubberBottom, 1.5);
    RoundedRect(cr, x + inset + 4, y + inset + 4, size - 2 * inset - 8, size - 2 * inset - 8, 5);
    SetColour(cr, Hex(0xFFFFFF, 0.08));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// A knob from above: the track of its travel, the cap and a pointer at the top.
void DrawKnob(cairo_t* cr, double x, double y, double size)
{
    const double cx = x + size / 2;
    const double cy = y + size / 2;
    const double start = M_PI * 0.75;
    const double end = M_PI * 2.25;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3);
    SetColour(cr, CardLine);
    cairo_arc(cr, cx, cy, size / 2 - 3, start, end);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, size / 2 - 9, 0, 2 * M_PI);
    FillShaded(cr, y, size, RubberTop, Field, 1);
    SetColour(cr, Text);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, cx, cy - 4);
    cairo_line_to(cr, cx, cy - (size / 2 - 12));
    cairo_stroke(cr);
}

// One corner of a rounded panel, drawn over the panel's square corner: the outside colour where the
// panel's rounded rectangle does not reach, the inside colour where it does.
void DrawCorner(cairo_t* cr, double x, double y, int corner, const Colour& outside, const Colour& inside)
{
    const double size = 8;
    const double reach = 20;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, size, size);
    cairo_clip(cr);
    SetColour(cr, outside);
    cairo_paint(cr);
    RoundedRect(cr, (corner & 1) ? x - reach : x, (corner & 2) ? y - reach : y, size + reach, size + reach,
                CornerRadius);
    SetColour(cr, inside);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawTriangle(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2, const Colour& c)
{
    SetColour(cr, c);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

bool DrawSpriteSheet(const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 176, 48);
    cairo_t* cr = cairo_create(surface);
    DrawPad(cr, 0, 0, 48);
    DrawKnob(cr, 48, 0, 48);
    // Corner squares: bit 0 right, bit 1 bottom (TL, TR, BL, BR).
    for (int corner = 0; corner < 4; ++corner) {
        const double dx = (corner & 1) * 8;
        const double dy = (corner & 2) * 4;
        DrawCorner(cr, 96 + dx, dy, corner, Body, Card);
        DrawCorner(cr, 112 + dx, dy, corner, Window, Body);
    }
    DrawTriangle(cr, 128, 4, 135, 4, 131.5, 0.5, Text);
    DrawTriangle(cr, 128, 4, 135, 4, 131.5, 7.5, Text);
    DrawTriangle(cr, 136, 0, 136, 7, 139.5, 3.5, Text);
    SetColour(cr, Accent);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 141, 4);
    cairo_line_to(cr, 144, 7);
    cairo_line_to(cr, 149, 1);
    cairo_stroke(cr);
    // The popup's top-right edge: its border line over the card.
    SetColour(cr, Card);
    cairo_rectangle(cr, 162, 28, 5, 4);
    cairo_fill(cr);
    SetColour(cr, FieldLine);
    cairo_rectangle(cr, 162, 28, 5, 1);
    cairo_rectangle(cr, 166, 28, 1, 4);
    cairo_fill(cr);
    cairo_destroy(cr);
    const bool saved = Save(surface, path);
    cairo_surface_destroy(surface);
    return saved;
}

// A word mark: the brand in bold type, the second word lighter, on a transparent ground.
bool DrawWordMark(const std::string& path, int width, int height, const char* first, const Colour& firstColour,
                  const char* second, const Colour& secondColour)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const double size = height * 0.7;
    cairo_select_font_face(cr, FontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double baseline = (height + font.ascent - font.descent) / 2;
    SetColour(cr, firstColour);
    cairo_move_to(cr, 0, baseline);
    cairo_show_text(cr, first);
    if (second) {
        double x = 0;
        double y = 0;
        cairo_get_current_point(cr, &x, &y);
        cairo_select_font_face(cr, FontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        SetColour(cr, secondColour);
        cairo_move_to(cr, x + size * 0.3, baseline);
        cairo_show_text(cr, second);
    }
    cairo_destroy(cr);
    const bool saved = Save(surface, path);
    cairo_surface_destroy(surface);
    return saved;
}

// The program's icon: the controller's body with a 2 by 2 grid of pads, one lit.
bool DrawIcon(const std::string& path, int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size / 64.0, size / 64.0);
    RoundedRect(cr, 2, 2, 60, 60, 10);
    SetColour(cr, Body);
    cairo_fill_preserve(cr);
    SetColour(cr, CardLine);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            RoundedRect(cr, 11 + column * 22, 11 + row * 22, 20, 20, 4);
            SetColour(cr, row == 1 && column == 0 ? Accent : RubberTop);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    const bool saved = Save(surface, path);
    cairo_surface_destroy(surface);
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = DrawSpriteSheet(folder + "/images/CE.png");
    ok = DrawWordMark(folder + "/images/CompanyLogo.png", 160, 40, "TUVEX", AboutText, nullptr, AboutText) && ok;
    ok = DrawWordMark(folder + "/images/ProductLogo.png", 240, 40, "RKT4", AboutText, "Editor", Hex(0x5C6066)) && ok;
    ok = DrawWordMark(folder + "/images/BodyLogo.png", 240, 40, "RKT4", Text, "TUVEX", TextMuted) && ok;
    for (const int size : {16, 32, 48, 64, 128, 256})
        ok = DrawIcon(folder + "/icon/Icon" + std::to_string(size) + ".png", size) && ok;
    return ok ? 0 : 1;
}
