#!/usr/bin/env python3
"""Writes resources/Skins.xml, the program's skin: the palette and the places below are its one source.

Run it after a change here (python3 resources/tools/skin.py) and commit both files. The images it names
are drawn by the artwork tool beside it, whose atlas coordinates are those of ATLAS below.
"""
import argparse
import os
import re
import sys

# Parsed before anything is built, so that asking for help writes nothing.
arguments = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
arguments.add_argument("output", nargs="?",
                       default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Skins.xml"),
                       help="the file to write (default: resources/Skins.xml beside this tool)")
options = arguments.parse_args()

# Palette, as 0xAARRGGBB. Every text colour meets 4.5:1 against the fill it is drawn on.
C = {
    "window": "0xFF202226",      # behind the controller
    "body": "0xFF2A2C30",        # the controller's body
    "card": "0xFF383B41",        # a pad's, knob's or panel's card
    "cardLine": "0xFF4A4E56",    # a card's edge and separators
    "field": "0xFF1B1D20",       # text boxes and lists
    "fieldLine": "0xFF60646C",
    "fieldHover": "0xFF80858E",
    "button": "0xFF464A52",
    "buttonHover": "0xFF50555E",
    "buttonDown": "0xFF2E3034",
    "accent": "0xFFF0A020",
    "accentDim": "0x80F0A020",   # a selection behind text
    "text": "0xFFE6E6E6",
    "textMuted": "0xFFAEB2B8",
    "textOnAccent": "0xFF1B1D20",
    "textDisabled": "0x66E6E6E6",
    "menuBar": "0xFF18191C",
    "menuHover": "0xFF4A4E56",
    "tipFill": "0xFFEEE8AA",     # pale goldenrod
    "tipLine": "0xFF000000",
    "tipText": "0xFF000000",
    "aboutFill": "0xFFFFFFFF",
    "aboutText": "0xFF333333",
    "clear": "0x00000000",
}

# Rectangles of the sprite sheet CE.png (x, y, width, height); the artwork tool draws the same ones.
ATLAS = {
    "pad": (0, 0, 48, 48),
    "knob": (48, 0, 48, 48),
    "cardTL": (96, 0, 8, 8), "cardTR": (104, 0, 8, 8), "cardBL": (96, 8, 8, 8), "cardBR": (104, 8, 8, 8),
    "bodyTL": (112, 0, 8, 8), "bodyTR": (120, 0, 8, 8), "bodyBL": (112, 8, 8, 8), "bodyBR": (120, 8, 8, 8),
    "arrowUp": (128, 0, 7, 4), "arrowDown": (128, 4, 7, 4), "arrowRight": (136, 0, 4, 7),
    "check": (140, 0, 10, 8),
    "menuCornerTR": (162, 28, 5, 4),
}

out = []


def emit(line):
    out.append(line)


def attrs(pairs):
    return " ".join(f'{k}="{v}"' for k, v in pairs)


# Colorizers, parts, looks and look lists are collected first and written in that order, since the
# reader takes a name only once it is defined.
colorizers = {}
parts = []
looks = []
looklists = []


def colour_part(name, colour, alpha=1):
    colorizers.setdefault(colour, f"Colour.{colour[2:]}")
    parts.append(attrs([("Name", name), ("Width", 8), ("Height", 8), ("ResizeType", "Tile"),
                        ("ColorizerName", colorizers[colour]), ("ColorizerAlphaMod", alpha)]))
    return name


def image_part(name, sprite, image="CE.png", resize="Stretch"):
    x, y, w, h = ATLAS[sprite] if isinstance(sprite, str) else sprite
    parts.append(attrs([("Name", name), ("Width", w), ("Height", h), ("ResizeType", resize),
                        ("ImageFile", image), ("ImageLocX", x), ("ImageLocY", y)]))
    return name


def text_props(part, left=0, right=0, top=0, bottom=0, halign=0.5, valign=0.5):
    return ("TextProperties", [("TextLeftRel", 0), ("TextLeftAbs", left), ("TextRightRel", 1), ("TextRightAbs", right),
                               ("TextHAlign", halign), ("TextTopRel", 0), ("TextTopAbs", top), ("TextBottomRel", 1),
                               ("TextBottomAbs", bottom), ("TextVAlign", valign), ("TextForegroundPart", part)])


def look(name, client, inset=(0, 0, 0, 0), nonclient=(), text=None):
    """client: a part; nonclient: (part, {offsets}) pairs drawn after the client; text: text_props."""
    looks.append((name, client, inset, list(nonclient), text))
    return name


def looklist(name, entries):
    looklists.append((name, entries))
    return name


def border(colour, width=1, alpha=1):
    """The four edges of a frame as non-client parts."""
    p = colour_part(f"Line.{colour[2:]}.{alpha}", colour, alpha) if True else None
    return [(p, {"OffsetLeft": 0, "OffsetTop": 0, "OffsetRight": 0, "Height": width}),
            (p, {"OffsetLeft": 0, "OffsetBottom": 0, "OffsetRight": 0, "Height": width}),
            (p, {"OffsetLeft": 0, "OffsetTop": 0, "OffsetBottom": 0, "Width": width}),
            (p, {"OffsetRight": 0, "OffsetTop": 0, "OffsetBottom": 0, "Width": width})]


def corners(prefix):
    out_parts = []
    for corner, offsets in (("TL", {"OffsetLeft": 0, "OffsetTop": 0}), ("TR", {"OffsetRight": 0, "OffsetTop": 0}),
                            ("BL", {"OffsetLeft": 0, "OffsetBottom": 0}), ("BR", {"OffsetRight": 0, "OffsetBottom": 0})):
        out_parts.append((f"CE.{prefix}.{corner}", offsets))
    return out_parts


def ink(colour):
    """A text foreground part: colour only, at least 1 by 1."""
    name = f"Ink.{colour[2:]}"
    if name not in [p.split('"')[1] for p in parts]:
        colour_part(name, colour)
    return name


# Shared parts --------------------------------------------------------------------------------------------
for key in ("card", "body"):
    for corner in ("TL", "TR", "BL", "BR"):
        image_part(f"CE.{key.capitalize()}.{corner}", f"{key}{corner}")
TRANSPARENT = colour_part("Transparent", C["clear"])
for key in ("window", "body", "card", "field", "button", "buttonHover", "buttonDown", "accent", "menuBar",
            "menuHover", "tipFill", "aboutFill", "accentDim", "cardLine"):
    colour_part(f"Fill.{key}", C[key])
colour_part("Fill.buttonDisabled", C["button"], 0.4)
image_part("CE.ArrowUp", "arrowUp")
image_part("CE.ArrowDown", "arrowDown")
image_part("CE.ArrowRight", "arrowRight")
image_part("CE.Check", "check")
image_part("CE.PadArt", "pad")
image_part("CE.KnobArt", "knob")
image_part("CE.MainMenu.tr", "menuCornerTR", resize="Tile")
image_part("PresetEditor.CompanyLogo", (0, 0, 160, 40), image="CompanyLogo.png")
image_part("PresetEditor.ProductLogo", (0, 0, 240, 40), image="ProductLogo.png")
image_part("PresetEditor.BodyLogo", (0, 0, 240, 40), image="BodyLogo.png")
colour_part("CE.Text.Label", "0xFF333333")

# Labels: text only, the pointer passes through their transparent ground.
look("CE.Text.Label", TRANSPARENT, text=text_props("CE.Text.Label"))
looklist("CE.Text.Label", ["CE.Text.Label"])
# A shortcut keeps a clear gap from the label beside it.
look("CE.Text.CenterRight", TRANSPARENT, text=text_props(ink(C["text"]), left=16, halign=1))
looklist("CE.Text.CenterRight", ["CE.Text.CenterRight"])
look("PresetEditor.Label", TRANSPARENT, text=text_props(ink(C["textMuted"]), halign=0))
looklist("PresetEditor.Label", ["PresetEditor.Label"])
look("PresetEditor.Label.Value", TRANSPARENT, text=text_props(ink(C["text"]), halign=0))
looklist("PresetEditor.Label.Value", ["PresetEditor.Label.Value"])
look("PresetEditor.Label.ValueRight", TRANSPARENT, text=text_props(ink(C["text"]), halign=1))
looklist("PresetEditor.Label.ValueRight", ["PresetEditor.Label.ValueRight"])
look("PresetEditor.Label.Title", TRANSPARENT, text=text_props(ink(C["text"]), halign=0.5))
looklist("PresetEditor.Label.Title", ["PresetEditor.Label.Title"])
look("PresetEditor.Label.About", TRANSPARENT, text=text_props(ink(C["aboutText"]), halign=0))
looklist("PresetEditor.Label.About", ["PresetEditor.Label.About"])
look("PresetEditor.Transparent", TRANSPARENT)
looklist("PresetEditor.Transparent", ["PresetEditor.Transparent"])

# Backgrounds, the body and the cards.
look("PresetEditor.Background", "Fill.window")
looklist("PresetEditor.Background", ["PresetEditor.Background"])
look("PresetEditor.ControllerBody", "Fill.body", nonclient=corners("Body") +
     [("PresetEditor.BodyLogo", {"OffsetLeft": 24, "OffsetTop": 20})])
looklist("PresetEditor.ControllerBody", ["PresetEditor.ControllerBody"])
CARD_TITLE = text_props(ink(C["textMuted"]), left=12, right=-12, top=6, bottom=0, halign=0, valign=0)
look("PresetEditor.Card", "Fill.card", nonclient=corners("Card"), text=CARD_TITLE)
looklist("PresetEditor.Card", ["PresetEditor.Card"])
look("PresetEditor.Pad", "Fill.card", nonclient=corners("Card") +
     [("CE.PadArt", {"OffsetLeft": 12, "OffsetTop": 36})], text=CARD_TITLE)
looklist("PresetEditor.Pad", ["PresetEditor.Pad"])
look("PresetEditor.Knob", "Fill.card", nonclient=corners("Card") + [("CE.KnobArt", {"OffsetTop": 12})])
looklist("PresetEditor.Knob", ["PresetEditor.Knob"])
look("Dialog.Consumer.White", "Fill.aboutFill")
looklist("Dialog.Consumer.White", ["Dialog.Consumer.White"])
look("PresetEditor.CompanyLogo", TRANSPARENT, nonclient=[("PresetEditor.CompanyLogo", {"OffsetLeft": 0, "OffsetTop": 0})])
looklist("PresetEditor.CompanyLogo", ["PresetEditor.CompanyLogo"])
look("PresetEditor.ProductLogo", TRANSPARENT, nonclient=[("PresetEditor.ProductLogo", {"OffsetLeft": 0, "OffsetTop": 0})])
looklist("PresetEditor.ProductLogo", ["PresetEditor.ProductLogo"])
look("ToolTip", "Fill.tipFill", inset=(1, 1, -1, -1), nonclient=border(C["tipLine"]),
     text=text_props(ink(C["tipText"]), left=2, right=-2, top=2, bottom=-2, halign=0, valign=0))
looklist("ToolTip", ["ToolTip"])


def button_looks(prefix, glyph=None, text=True):
    """The 14 states: normal, hover, pressed; the same focused; disabled; checked and checked focused;
    disabled and checked. Pressed moves the text and glyph one pixel down; focus adds a 2-pixel accent
    ring; checked fills with the accent."""
    names = []
    states = [("Normal", "button", False, False, False), ("Hover", "buttonHover", False, False, False),
              ("Pressed", "buttonDown", True, False, False)]
    for focus in (False, True):
        pass
    table = []
    for checked in (False, True):
        for focus in (False, True):
            for state, fill, pressed, _, _ in states:
                table.append((checked, focus, state, fill, pressed, False))
        if not checked:
            table.append((False, False, "Disabled", "buttonDisabled", False, True))
    table.append((True, False, "DisabledChecked", "buttonDisabled", False, True))
    # table order: 0-2 normal, 3-5 focused, 6 disabled, 7-9 checked, 10-12 checked focused, 13.
    for checked, focus, state, fill, pressed, disabled in table:
        name = f"{prefix}.{'Checked' if checked and not disabled else ''}{'Focused' if focus else ''}{state}"
        fill_part = "Fill.accent" if checked and not disabled and state != "Pressed" else f"Fill.{fill}"
        ink_colour = C["textOnAccent"] if checked and not disabled and state != "Pressed" else C["text"]
        if disabled:
            ink_colour = C["textDisabled"]
        nc = border(C["accent"], 2) if focus else border(C["fieldLine"], 1, 0.4 if disabled else 1)
        if glyph:
            nc = nc + [(glyph, {"OffsetTop": 1} if pressed else {})]
        shift = 1 if pressed else 0
        look(name, fill_part, nonclient=nc,
             text=text_props(ink(ink_colour), left=4, right=-4, top=shift, bottom=shift) if text else None)
        names.append(name)
    return names


looklist("PresetEditor.Button", button_looks("PresetEditor.Button"))
looklist("PresetEditor.Button.Up", button_looks("PresetEditor.Button.Up", "CE.ArrowUp", text=False))
looklist("PresetEditor.Button.Down", button_looks("PresetEditor.Button.Down", "CE.ArrowDown", text=False))
look("PresetEditor.Button.TransparentButton", TRANSPARENT)
looklist("PresetEditor.Button.TransparentButton", ["PresetEditor.Button.TransparentButton"] * 14)

# Text boxes: 0 normal, 1 hover, 2 empty with a placeholder, 3 and 4 focused, 6 disabled, 9 the
# placeholder, 10 and 11 the selection.
FIELD_TEXT = dict(left=4, right=-4, halign=1)
look("PresetEditor.TextBox.Normal", "Fill.field", nonclient=border(C["fieldLine"]),
     text=text_props(ink(C["text"]), **FIELD_TEXT))
look("PresetEditor.TextBox.Hover", "Fill.field", nonclient=border(C["fieldHover"]),
     text=text_props(ink(C["text"]), **FIELD_TEXT))
look("PresetEditor.TextBox.Focused", "Fill.field", nonclient=border(C["accent"], 2),
     text=text_props(ink(C["text"]), **FIELD_TEXT))
look("PresetEditor.TextBox.Disabled", "Fill.field", nonclient=border(C["fieldLine"], 1, 0.4),
     text=text_props(ink(C["textDisabled"]), **FIELD_TEXT))
look("PresetEditor.TextBox.Placeholder", TRANSPARENT, text=text_props(ink(C["textMuted"]), **FIELD_TEXT))
look("PresetEditor.TextBox.Selection", "Fill.accent", text=text_props(ink(C["textOnAccent"]), **FIELD_TEXT))
looklist("PresetEditor.TextBox", [
    "PresetEditor.TextBox.Normal", "PresetEditor.TextBox.Hover", "PresetEditor.TextBox.Normal",
    "PresetEditor.TextBox.Focused", "PresetEditor.TextBox.Focused", "PresetEditor.TextBox.Focused",
    "PresetEditor.TextBox.Disabled", "PresetEditor.TextBox.Normal", "PresetEditor.TextBox.Normal",
    "PresetEditor.TextBox.Placeholder", "PresetEditor.TextBox.Selection", "PresetEditor.TextBox.Selection",
    "PresetEditor.TextBox.Focused", "PresetEditor.TextBox.Disabled"])

# Combo boxes: 0 closed, 1 closed focused, 2 closed hover, 3 closed hover focused, 4 open focused,
# 5 open hover focused, 6 disabled.
COMBO_TEXT = dict(left=8, right=-20, halign=0)
ARROW = ("CE.ArrowDown", {"OffsetRight": -8})
combo = []
for name, fill, line, width, colour in (
        ("Closed", "button", C["fieldLine"], 1, C["text"]), ("ClosedFocused", "button", C["accent"], 2, C["text"]),
        ("ClosedHover", "buttonHover", C["fieldHover"], 1, C["text"]),
        ("ClosedHoverFocused", "buttonHover", C["accent"], 2, C["text"]),
        ("OpenFocused", "buttonDown", C["accent"], 2, C["text"]),
        ("OpenHoverFocused", "buttonDown", C["accent"], 2, C["text"]),
        ("Disabled", "buttonDisabled", C["fieldLine"], 1, C["textDisabled"])):
    combo.append(look(f"PresetEditor.ComboBox.{name}", f"Fill.{fill}", nonclient=border(line, width) + [ARROW],
                      text=text_props(ink(colour), **COMBO_TEXT)))
looklist("PresetEditor.ComboBox", combo)
look("PresetEditor.ListBox", "Fill.field", inset=(1, 1, -1, -1), nonclient=border(C["fieldLine"]))
looklist("PresetEditor.ListBox", ["PresetEditor.ListBox"])
ROW_TEXT = dict(left=8, right=-8, halign=0)
look("CE.ListItem.Unselected", "Fill.field", text=text_props(ink(C["text"]), **ROW_TEXT))
look("CE.ListItem.UnselectedAlt", "Fill.field", text=text_props(ink(C["text"]), **ROW_TEXT))
look("CE.ListItem.Hover", "Fill.menuHover", text=text_props(ink(C["text"]), **ROW_TEXT))
look("CE.ListItem.HoverAlt", "Fill.menuHover", text=text_props(ink(C["text"]), **ROW_TEXT))
look("CE.ListItem.Sel", "Fill.accent", text=text_props(ink(C["textOnAccent"]), **ROW_TEXT))
look("CE.ListItem.SelAlt", "Fill.accent", text=text_props(ink(C["textOnAccent"]), **ROW_TEXT))
looklist("CE.ListItem", ["CE.ListItem.Unselected", "CE.ListItem.Hover", "CE.ListItem.Sel", "CE.ListItem.UnselectedAlt",
                         "CE.ListItem.HoverAlt", "CE.ListItem.SelAlt", "CE.ListItem.Unselected", "CE.ListItem.Sel",
                         "CE.ListItem.Sel", "CE.ListItem.Sel", "CE.ListItem.SelAlt", "CE.ListItem.SelAlt",
                         "CE.ListItem.SelAlt", "CE.ListItem.Sel"])

# Scroll bars: the arrows and the thumb are buttons of 14 looks, the channel has three.
looklist("PresetEditor.ScrollThumb", button_looks("PresetEditor.ScrollThumb", text=False))
look("PresetEditor.ScrollChannel.Normal", "Fill.field")
look("PresetEditor.ScrollChannel.Pressed", "Fill.buttonDown")
look("PresetEditor.ScrollChannel.Disabled", "Fill.field")
looklist("PresetEditor.ScrollChannel", ["PresetEditor.ScrollChannel.Normal", "PresetEditor.ScrollChannel.Pressed",
                                        "PresetEditor.ScrollChannel.Disabled"])
look("PresetEditor.ScrollCorner", "Fill.field")
looklist("PresetEditor.ScrollCorner", ["PresetEditor.ScrollCorner"])

# Menus. The titles fill the bar's whole height, so each carries the bar's bottom line too: the line
# runs unbroken under them.
MENU_BAR_LINE = (colour_part("Line.menuBar", C["cardLine"]),
                 {"OffsetLeft": 0, "OffsetRight": 0, "OffsetBottom": 0, "Height": 1})
look("CE.MenuBar", "Fill.menuBar", nonclient=[MENU_BAR_LINE])
looklist("CE.MenuBar", ["CE.MenuBar"])
TITLE_TEXT = dict(left=10, right=-10)
looklist("CE.MainMenu.MenuItem", [
    look(f"CE.MenuItem.{name}.MainMenu", f"Fill.{fill}", nonclient=[MENU_BAR_LINE],
         text=text_props(ink(colour), **TITLE_TEXT))
    for name, fill, colour in (("Unselected", "menuBar", C["text"]), ("SelectedHover", "menuHover", C["text"]),
                               ("SelectedPressed", "accent", C["textOnAccent"]),
                               ("UnselectedDisabled", "menuBar", C["textDisabled"]))])
look("CE.MainMenu", "Fill.card", inset=(1, 1, -1, -1), nonclient=[
    (colour_part("Line.popup", C["fieldLine"]), {"OffsetLeft": 0, "OffsetTop": 0, "OffsetRight": -5, "Height": 1}),
    ("CE.MainMenu.tr", {"OffsetTop": 0, "OffsetRight": 0})] + border(C["fieldLine"])[1:])
looklist("CE.MainMenu", ["CE.MainMenu"])
# 5 above and below the text make 24-pixel rows in the UI font.
ITEM_TEXT = dict(left=24, right=-24, top=5, bottom=-5, halign=0)
SUBMENU = ("CE.ArrowRight", {"OffsetRight": -8})
items = []
for name, fill, colour, sub in (
        ("Unselected", "card", C["text"], False), ("UnselectedHover", "menuHover", C["text"], False),
        ("UnselectedPressed", "accent", C["textOnAccent"], False), ("UnselectedSubmenu", "card", C["text"], True),
        ("UnselectedSubmenuHover", "menuHover", C["text"], True),
        ("UnselectedSubmenuPressed", "accent", C["textOnAccent"], True),
        ("UnselectedDisabled", "card", C["textDisabled"], False), ("Selected", "menuHover", C["text"], False),
        ("SelectedHover", "menuHover", C["text"], False), ("SelectedPressed", "accent", C["textOnAccent"], False),
        ("SelectedSubmenu", "menuHover", C["text"], True), ("SelectedSubmenuHover", "menuHover", C["text"], True),
        ("SelectedSubmenuPressed", "accent", C["textOnAccent"], True)):
    items.append(look(f"CE.MenuItem.{name}", f"Fill.{fill}", nonclient=[SUBMENU] if sub else [],
                      text=text_props(ink(colour), **ITEM_TEXT)))
items.append(look("CE.MenuItem.Separator", "Fill.card", nonclient=[
    ("Fill.cardLine", {"OffsetLeft": 8, "OffsetRight": -8, "Height": 1})]))
looklist("CE.MenuItem", items)
look("CE.MenuItem.Check.Transparent", TRANSPARENT)
look("CE.MenuItem.Check.Unselect", TRANSPARENT)
look("CE.MenuItem.Check.Select", TRANSPARENT, nonclient=[("CE.Check", {})])
looklist("CE.MenuItem.Check", ["CE.MenuItem.Check.Transparent"] * 7 + ["CE.MenuItem.Check.Unselect"] +
         ["CE.MenuItem.Check.Select"] * 6)


# Controls ------------------------------------------------------------------------------------------------

def sub(name, cls, x, y, w, h, lookl, children=(), params=None, extra=None, font=None):
    a = [("Name", name), ("Class", cls)]
    a += list((extra or {}).items())
    if x is not None:
        a += [("XPositionToControl", "Client"), ("XPositionAbs", x), ("YPositionToControl", "Client"),
              ("YPositionAbs", y), ("XSizeToControl", "Self"), ("XSizeAbs", w), ("YSizeToControl", "Self"),
              ("YSizeAbs", h)]
    if font:
        a += list(font.items())
    s = f"<SubControl {attrs(a)}>"
    if params:
        s += "<CreateParamList>" + "".join(
            f'<CreateParam ID="{k}" Type="{t}">{v}</CreateParam>' for k, (t, v) in params.items()) + "</CreateParamList>"
    s += f'<Skin Name="{lookl}" LookList="{lookl}" />'
    s += "".join(children)
    return s + "</SubControl>"


def button(name, x, y, w, h, lookl="PresetEditor.Button", tab=0, params=None):
    return sub(name, "Framework.Button", x, y, w, h, lookl, params=params, extra={"TabStop": tab} if tab else None)


def label(name, x, y, w, h, lookl="PresetEditor.Label"):
    return sub(name, "Framework.Label", x, y, w, h, lookl, params={"NOT_FOCUSABLE": ("Boolean", "True")})


def scroll_bar(name="vBar", thickness=12, vertical=True):
    thumb = sub("thumb", "Framework.Button", 0, 0, thickness, thickness, "PresetEditor.ScrollThumb",
                params={"NOT_FOCUSABLE": ("Boolean", "True")})
    channel = sub("channel", "Framework.ScrollChannel", None, None, 0, 0, "PresetEditor.ScrollChannel", [thumb],
                  extra={"XPositionToControl": "Client", "XPositionAbs": 0, "YPositionToControl": "Client",
                         "YPositionAbs": 0, "XSizeToControl": "Client", "XSizeRel": 1, "XSizeAbs": 0,
                         "YSizeToControl": "Client", "YSizeRel": 1, "YSizeAbs": 0})
    # Docked at the right (or bottom) edge over the whole length; hidden until the content overflows.
    along, across = ("Y", "X") if vertical else ("X", "Y")
    return sub(name, "Framework.ScrollBar", None, None, 0, 0, "PresetEditor.ScrollChannel", [channel],
               extra={"XIsDocked": "True", "YIsDocked": "True", "IsVisible": "False",
                      f"{across}PositionToControl": "Client", f"{across}PositionRel": 1, f"{across}PlacementAnchor": 1,
                      f"{across}PositionAbs": 0, f"{along}PositionToControl": "Client", f"{along}PositionAbs": 0,
                      f"{across}SizeToControl": "Self", f"{across}SizeAbs": thickness,
                      f"{along}SizeToControl": "Client", f"{along}SizeRel": 1, f"{along}SizeAbs": 0})


def numeric(name, x, y, w=48, h=20, tab=0):
    half = h // 2
    return sub(name, "Framework.NumericUpDown", x, y, w, h, "PresetEditor.Transparent", [
        sub("textBox", "Framework.TextBox", 0, 0, w - 14, h, "PresetEditor.TextBox", extra={"TabStop": 1}),
        button("buttonUp", w - 14, 0, 14, half, "PresetEditor.Button.Up", params={"NOT_FOCUSABLE": ("Boolean", "True")}),
        button("buttonDown", w - 14, half, 14, h - half, "PresetEditor.Button.Down",
               params={"NOT_FOCUSABLE": ("Boolean", "True")}),
    ], extra={"TabStop": tab} if tab else None)


def combo_box(name, x, y, w, h, rows, tab=0):
    row = sub("templateItem", "Framework.ListBoxItem", None, None, 0, 0, "CE.ListItem",
              extra={"XPositionToControl": "Client", "XPositionAbs": 0, "YPositionToControl": "Client",
                     "YPositionAbs": 0, "XSizeToControl": "Client", "XSizeRel": 1, "XSizeAbs": 0,
                     "YSizeToControl": "Self", "YSizeAbs": 20})
    listbox = sub("listBox", "Framework.ListBox", None, None, 0, 0, "PresetEditor.ListBox", [row, scroll_bar()],
                  extra={"IsVisible": "False", "ClipToParent": "False", "Z_Order": 5,
                         "XPositionToControl": "Parent", "XPositionAbs": 0, "YPositionToControl": "Parent",
                         "YPositionRel": 1, "YPositionAbs": 0, "XSizeToControl": "Parent", "XSizeRel": 1,
                         "XSizeAbs": 0, "YSizeToControl": "Self", "YSizeAbs": min(rows, 8) * 20 + 2})
    return sub(name, "Framework.ComboBox", x, y, w, h, "PresetEditor.ComboBox", [listbox],
               extra={"TabStop": tab} if tab else None)


def menu_item_template():
    return sub("templateItem", "Framework.MenuItem", None, None, 0, 0, "CE.MenuItem", [
        sub("hotKeyLabel", "Framework.Label", None, None, 0, 0, "CE.Text.CenterRight",
            extra={"XPositionToControl": "Client", "XPlacementAnchor": 1, "XPositionRel": 1, "XPositionAbs": -15,
                   "YPositionToControl": "Client", "YPlacementAnchor": 0.5, "YPositionRel": 0.5, "YPositionAbs": 0,
                   "XSizeToControl": "Self", "XSizeAbs": 10, "YSizeToControl": "Self", "YSizeAbs": 10,
                   "TextOverflowXType": "Expand"}),
        sub("checkBox", "Framework.Button", None, None, 0, 0, "CE.MenuItem.Check",
            params={"AUTO_VALUE_SET": ("Boolean", "True")},
            extra={"XPositionToControl": "Client", "XPositionAbs": 3, "YPositionToControl": "Client",
                   "YPlacementAnchor": 0.5, "YPositionRel": 0.5, "YPositionAbs": 0, "XSizeToControl": "Self",
                   "XSizeAbs": 16, "YSizeToControl": "Self", "YSizeAbs": 16}),
    ], params={"NOT_FOCUSABLE": ("Boolean", "True")},
        extra={"YIsDocked": "True", "XPositionToControl": "Client", "XPositionAbs": 0, "YPositionToControl": "Client",
               "YPositionAbs": 0, "XSizeToControl": "corner", "XSizeRel": 0, "XSizeAbs": 0,
               "YSizeToControl": "Self", "YSizeAbs": 8, "TextOverflowYType": "Expand"})


def scroll_parts():
    corner = sub("corner", "Framework.Panel", None, None, 0, 0, "PresetEditor.ScrollCorner",
                 extra={"XIsDocked": "True", "YIsDocked": "True", "IsVisible": "False", "XPositionToControl": "Client",
                        "XPositionRel": 1, "XPlacementAnchor": 1, "XPositionAbs": 0, "YPositionToControl": "Client",
                        "YPositionRel": 1, "YPlacementAnchor": 1, "YPositionAbs": 0, "XSizeToControl": "Self",
                        "XSizeAbs": 12, "YSizeToControl": "Self", "YSizeAbs": 12})
    ordered = [scroll_bar("hBar", vertical=False), scroll_bar("vBar"), corner]
    return [c.replace("<SubControl ", f'<SubControl LayoutOrder="{n}" ', 1) for n, c in enumerate(ordered)]


def popup(name, x, y, w, h, extra):
    template = menu_item_template().replace("<SubControl ", '<SubControl LayoutOrder="3" ', 1)
    return sub(name, "Framework.PopupMenu", x, y, w, h, "CE.MainMenu", scroll_parts() + [template],
               extra=extra)


# The device view: the body, the knob row above the pad grid on the right, the channel and the
# program bank on the left, on an 8-pixel grid.
KNOB_W, KNOB_H = 93, 151
PAD_W, PAD_H = 194, 136
RIGHT_X, TOP_Y = 360, 40


def pad(i):
    # The note's name ends 4 pixels before its octave, whatever its width, so "C# 2" reads as two words;
    # the columns start 8 pixels right of the pad and end 10 pixels inside the card.
    selector = sub("noteMidiNoteSelector", "PresetEditor.MidiNoteSelector", 100, 28, 84, 20, "PresetEditor.Transparent", [
        numeric("numericUpDown", 0, 0, 44, 20, tab=1),
        label("noteNameLabel", 48, 0, 20, 20, "PresetEditor.Label.ValueRight"),
        label("octaveNameLabel", 72, 0, 12, 20, "PresetEditor.Label.Value"),
    ], extra={"TabStop": 1})
    return sub(f"pad{i}", "PresetEditor.Pad", (i - 1) % 4 * (PAD_W + 8), (i - 1) // 4 * (PAD_H + 8), PAD_W, PAD_H,
               "PresetEditor.Pad", [
                   label("noteLabel", 68, 28, 32, 20),
                   selector,
                   label("programChangeLabel", 68, 54, 32, 20),
                   numeric("programChangeNumericUpDown", 100, 54, 44, tab=2),
                   label("ccLabel", 68, 80, 32, 20),
                   numeric("ccNumericUpDown", 100, 80, 44, tab=3),
                   combo_box("ccTypeComboBox", 68, 106, 116, 20, 2, tab=4),
               ], extra={"TabStop": i})


def knob(i):
    """The panel's table: labels down the left, the fields beside them, each placed from the one before."""
    def rel(name, cls, lookl, xs, ys, children=(), params=None, tab=0):
        a = {"XPlacementAnchor": 0, "YPlacementAnchor": 0}
        for axis, spec in (("X", xs), ("Y", ys)):
            pto, prel, pabs, sto, srel, sabs = spec
            a.update({f"{axis}PositionToControl": pto, f"{axis}PositionRel": prel, f"{axis}PositionAbs": pabs,
                      f"{axis}SizeToControl": sto, f"{axis}SizeRel": srel, f"{axis}SizeAbs": sabs})
        if tab:
            a["TabStop"] = tab
        return sub(name, cls, None, None, 0, 0, lookl, children, params=params, extra=a)

    not_focusable = {"NOT_FOCUSABLE": ("Boolean", "True")}
    field = lambda n, xs, ys, tab: rel(n, "Framework.NumericUpDown", "PresetEditor.Transparent", xs, ys, [
        sub("textBox", "Framework.TextBox", None, None, 0, 0, "PresetEditor.TextBox",
            extra={"TabStop": 1, "XPositionToControl": "Client", "XPositionAbs": 0, "YPositionToControl": "Client",
                   "YPositionAbs": 0, "XSizeToControl": "Client", "XSizeRel": 1, "XSizeAbs": -12,
                   "YSizeToControl": "Client", "YSizeRel": 1, "YSizeAbs": 0}),
        sub("buttonUp", "Framework.Button", None, None, 0, 0, "PresetEditor.Button.Up", params=not_focusable,
            extra={"XPositionToControl": "Client", "XPositionRel": 1, "XPositionAbs": -12, "YPositionToControl": "Client",
                   "YPositionAbs": 0, "XSizeToControl": "Self", "XSizeAbs": 12, "YSizeToControl": "Client",
                   "YSizeRel": 0.5, "YSizeAbs": 0}),
        sub("buttonDown", "Framework.Button", None, None, 0, 0, "PresetEditor.Button.Down", params=not_focusable,
            extra={"XPositionToControl": "Client", "XPositionRel": 1, "XPositionAbs": -12, "YPositionToControl": "Client",
                   "YPositionRel": 0.5, "YPositionAbs": 0, "XSizeToControl": "Self", "XSizeAbs": 12,
                   "YSizeToControl": "Client", "YSizeRel": 1, "YSizeAbs": 0}),
    ], tab=tab)
    lab = lambda n, xs, ys, lookl="PresetEditor.Label": rel(n, "Framework.Label", lookl, xs, ys, params=not_focusable)
    children = [
        lab("ccLabel", ("Client", 0, 10, "Client", 0.4, 0), ("Client", 0, 88, "Self", 0, 14)),
        lab("minLabel", ("ccLabel", 0, 0, "ccLabel", 1, 0), ("ccLabel", 1, 5, "Self", 0, 14)),
        lab("maxLabel", ("ccLabel", 0, 0, "ccLabel", 1, 0), ("minLabel", 1, 5, "Self", 0, 14)),
        lab("knobNameLabel", ("Client", 0.4, 0, "Self", 0, 64), ("Client", 0.445, 0, "Self", 0, 14),
            "PresetEditor.Label.Value"),
        field("ccNumericUpDown", ("ccLabel", 1, 0, "Client", 0.9, 0), ("ccLabel", 0, 0, "ccLabel", 1, 0), 1),
        field("maxNumericUpDown", ("ccNumericUpDown", 0, 0, "ccNumericUpDown", 1, 0), ("maxLabel", 0, 0, "maxLabel", 1, 0), 3),
        field("minNumericUpDown", ("ccNumericUpDown", 0, 0, "ccNumericUpDown", 1, 0), ("minLabel", 0, 0, "minLabel", 1, 0), 2),
    ]
    # LayoutOrder keeps the table's order: a field is placed from labels laid out before it.
    children = [c.replace("<SubControl ", f'<SubControl LayoutOrder="{n}" ', 1) for n, c in enumerate(children)]
    return sub(f"knob{i}", "PresetEditor.Knob", (i - 1) * (KNOB_W + 8), 0, KNOB_W, KNOB_H, "PresetEditor.Knob",
               children, extra={"TabStop": i})


program_rows = []
for n in range(1, 5):
    y = 40 + (n - 1) * 48
    program_rows += [label(f"program{n}Label", 16, y, 96, 28, "PresetEditor.Label.Value"),
                     button(f"getProgram{n}", 120, y, 64, 28, tab=2 * n - 1),
                     button(f"sendProgram{n}", 192, y, 64, 28, tab=2 * n)]
program_rows.append(button("sendToRam", 16, 240, 240, 40, tab=9))

device_view = sub("viewDevice", "PresetEditor.MainControl.DeviceView", None, None, 0, 0, "PresetEditor.Transparent", [
    sub("controllerBody", "PresetEditor.MainControl.DeviceView.ControllerBody", 16, 16, 1168, 494,
        "PresetEditor.ControllerBody", params={"NOT_FOCUSABLE": ("Boolean", "True")},
        extra={"LayoutOrder": 0, "Z_Order": 0}),
    sub("midiChannel", "PresetEditor.MidiChannel", 40, 96, 272, 64, "PresetEditor.Card", [
        label("midiChannelLabel", 12, 6, 248, 16),
        combo_box("midiChannelComboBox", 12, 30, 248, 24, 16, tab=1),
    ], extra={"LayoutOrder": 1, "Z_Order": 1, "TabStop": 1}),
    sub("programBankPanel", "PresetEditor.ProgramBankPanel", 40, 176, 272, 312, "PresetEditor.Card", program_rows,
        extra={"LayoutOrder": 2, "Z_Order": 1, "TabStop": 2}),
    sub("knobBank1", "PresetEditor.KnobBank", RIGHT_X, TOP_Y, 8 * KNOB_W + 7 * 8, KNOB_H, "PresetEditor.Transparent",
        [knob(i) for i in range(1, 9)], extra={"LayoutOrder": 3, "Z_Order": 1, "TabStop": 3}),
    sub("padBank1", "PresetEditor.PadBank", RIGHT_X, TOP_Y + KNOB_H + 16, 4 * PAD_W + 3 * 8, 2 * PAD_H + 8,
        "PresetEditor.Transparent", [pad(i) for i in range(1, 9)], extra={"LayoutOrder": 4, "Z_Order": 1, "TabStop": 4}),
], extra={"LayoutOrder": 1, "XPositionToControl": "Client", "XPositionAbs": 0, "YPositionToControl": "mainMenu",
          "YPositionRel": 1, "YPositionAbs": 0, "XSizeToControl": "Client", "XSizeRel": 1, "XSizeAbs": 0,
          "YSizeToControl": "Client", "YSizeRel": 1, "YSizeAbs": 0})

main_menu = sub("mainMenu", "Framework.MainMenu", 0, 0, 1200, 24, "CE.MenuBar", [
    sub("templateMenu", "Framework.ComboMenu", None, None, 0, 0, "CE.MainMenu.MenuItem", [
        popup("popupMenu", None, None, 0, 0, {
            "IsVisible": "False", "XPositionToControl": "Parent", "XPositionRel": 0, "XPositionAbs": 0,
            "YPositionToControl": "Parent", "YPositionRel": 1, "YPositionAbs": 0, "XSizeToControl": "Self",
            "XSizeAbs": 70, "YSizeToControl": "Self", "YSizeAbs": 71, "ClipToParent": "False", "Z_Order": 100}),
    ], extra={"XPositionToControl": "Client", "XPositionAbs": 0, "YPositionToControl": "Client",
              "YPlacementAnchor": 0.5, "YPositionRel": 0.5, "YPositionAbs": 0, "XSizeToControl": "Self",
              "XSizeAbs": 8, "YSizeToControl": "Self", "YSizeAbs": 24, "TextOverflowXType": "Expand"}),
], extra={"LayoutOrder": 0, "Z_Order": 10, "TabStop": 1})
main_menu = main_menu.replace('XSizeToControl="Self" XSizeAbs="1200"', 'XSizeToControl="Client" XSizeRel="1" XSizeAbs="0"', 1)

FIXED = lambda w, h: {"XMinSizeAbs": w, "XMaxSizeAbs": w, "YMinSizeAbs": h, "YMaxSizeAbs": h}
main_control = sub("mainControl", "PresetEditor.MainControl", 0, 0, 1200, 550, "PresetEditor.Background",
                   [main_menu, device_view], extra=FIXED(1200, 550))
about = sub("dialogAbout", "PresetEditor.DialogAbout", None, None, 0, 0, "Dialog.Consumer.White", [
    sub("companyLogo", "Framework.Label", 24, 24, 160, 40, "PresetEditor.CompanyLogo", params={"NOT_FOCUSABLE": ("Boolean", "True")}),
    sub("productLogo", "Framework.Label", 24, 72, 240, 40, "PresetEditor.ProductLogo", params={"NOT_FOCUSABLE": ("Boolean", "True")}),
    label("labelProduct", 24, 128, 452, 20, "PresetEditor.Label.About"),
    label("labelCopyright", 24, 152, 452, 20, "PresetEditor.Label.About"),
], extra=dict({"XPositionToControl": "Active Window", "XPlacementAnchor": 0.5, "XPositionRel": 0.5, "XPositionAbs": 0,
               "YPositionToControl": "Active Window", "YPlacementAnchor": 0.5, "YPositionRel": 0.5, "YPositionAbs": 0,
               "XSizeToControl": "Self", "XSizeAbs": 500, "YSizeToControl": "Self", "YSizeAbs": 200},
              **FIXED(500, 200)))
tooltip = sub("toolTip", "Framework.ToolTip", None, None, 0, 0, "ToolTip", extra={
    "Z_Order": 9999, "ClipToParent": "False", "XPositionToControl": "Client", "XPositionAbs": 0,
    "YPositionToControl": "Client", "YPositionAbs": 0, "XSizeToControl": "Self", "XSizeAbs": 0,
    "YSizeToControl": "Self", "YSizeAbs": 0, "TextOverflowXType": "Expand", "TextOverflowYType": "Expand"})
context_menu = popup("contextMenu", 0, 0, 50, 50, {"Z_Order": 999, "IsVisible": "False", "ClipToParent": "False"})

# Contrast: every opaque text against the fill of its own look meets WCAG 2.1 AA (4.5:1). Text on a
# transparent look (labels) is checked against the cards and panels it sits on.
def luminance(colour):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (int(colour[i:i + 2], 16) for i in (4, 6, 8))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


part_colour = {}
for p in parts:
    fields = dict(re.findall(r'(\w+)="([^"]*)"', p))
    if "ColorizerName" in fields and "ImageFile" not in fields and fields.get("ColorizerAlphaMod", "1") == "1":
        colour = next(c for c, n in colorizers.items() if n == fields["ColorizerName"])
        part_colour[fields["Name"]] = colour
failures = []
for name, client, inset, nonclient, text in looks:
    if not text:
        continue
    ink_colour = part_colour.get(dict(text[1])["TextForegroundPart"])
    if not ink_colour or not ink_colour.startswith("0xFF"):
        continue  # disabled text is exempt
    grounds = [part_colour.get(client)] if part_colour.get(client, C["clear"]) != C["clear"] else \
        [C["card"], C["body"]] if ink_colour != C["aboutText"] else [C["aboutFill"]]
    for ground in grounds:
        if ground and ground.startswith("0xFF") and contrast(ink_colour, ground) < 4.5:
            failures.append(f"{name}: {ink_colour} on {ground} is {contrast(ink_colour, ground):.2f}:1")
if failures:
    sys.exit("text below 4.5:1 contrast:\n" + "\n".join(failures))

# Writing ---------------------------------------------------------------------------------------------------
emit('<?xml version="1.0" encoding="UTF-8"?>')
emit("<Varquen_Skin_Definitions>")
emit('  <Application Name="PresetEditor" />')
emit("  <Colorizers>")
for colour, name in colorizers.items():
    emit(f'    <Colorizer Name="{name}" ColorType="SolidFill" Color="{colour}" />')
emit('    <Colorizer Name="Dialog.Consumer.Text.Label" ColorType="SolidFill" Color="0xFF333333" />')
emit("  </Colorizers>")
emit("  <Parts>")
seen = set()
for p in parts:
    name = p.split('"')[1]
    if name in seen:
        continue
    seen.add(name)
    if name == "CE.Text.Label":
        p = p.replace(f'ColorizerName="{colorizers["0xFF333333"]}"', 'ColorizerName="Dialog.Consumer.Text.Label"')
    emit(f"    <Part {p} />")
emit("  </Parts>")
emit("  <Looks>")
for name, client, inset, nonclient, text in looks:
    emit(f'    <Look Name="{name}">')
    l, t, r, b = inset
    emit(f'      <ClientPart Name="{client}" OffsetLeft="{l}" OffsetTop="{t}" OffsetRight="{r}" OffsetBottom="{b}" />')
    for part, offsets in nonclient:
        emit(f'      <NonClientPart Name="{part}" {attrs(offsets.items())} />'.replace("  />", " />"))
    if text:
        emit(f"      <{text[0]} {attrs(text[1])} />")
    emit("    </Look>")
emit("  </Looks>")
emit("  <LookLists>")
for name, entries in looklists:
    emit(f'    <LookList Name="{name}" NumLooks="{len(entries)}">')
    for i, entry in enumerate(entries):
        emit(f'      <Look Name="{entry}" Index="{i}" />')
    emit("    </LookList>")
emit("  </LookLists>")
emit("  <Skins>")
emit('    <Skin Name="Skin1" FontName="Arial" FontSize="9">')
for control in (main_control, about, tooltip, context_menu):
    emit("      " + control)
emit("    </Skin>")
emit("  </Skins>")
emit("</Varquen_Skin_Definitions>")

# One element a line, indented, so that a change reads as a small diff.
import xml.dom.minidom
pretty = xml.dom.minidom.parseString("\n".join(out)).toprettyxml(indent="  ", encoding="UTF-8").decode("utf-8")
lines = [line for line in pretty.splitlines() if line.strip()]
lines.insert(1, "<!-- Generated by resources/tools/skin.py from its palette and places; edit that and run it again. -->")
with open(options.output, "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
