// What the menu tests share: the look lists of the application's menus (every look the fixture's
// framed one, so the index shown tells the state), a popup menu's skin element with its row template
// as the application's skin has it, and the editor's File menu as its string table describes it.
#pragma once

#include "tests/harness/UIHarness.h"
#include "tests/vqframework/controls/ControlsTestSupport.h"
#include "vqframework/controlbase/MenuDescriptor.h"
#include "vqframework/controlbase/StringTable.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

namespace VQ::Testing {

// The rows' 14 looks, the check boxes' 14, the shortcut label's one and the popup's one.
inline constexpr char MenuItemLooks[] = "CE.MenuItem";
inline constexpr char MenuCheckLooks[] = "CE.MenuItem.Check";
inline constexpr char MenuHotKeyLooks[] = "CE.Text.CenterRight";
inline constexpr char PopupMenuLooks[] = "CE.MainMenu";

// Reads the menu look lists into the factory. Call before AddControlsSkin, whose skin names them.
// The rows' looks have no frame, so that positions inside a row are the skin's; their separator look
// (13) has no text, so a separator row keeps its skin height. As in the application, a row's text
// starts 24 pixels in, past the check box, and the shortcut label keeps the 16 pixels left of its text
// free; that label is clear, so the pointer reaches its row through it. Its look draws its text with a
// part of its own ("Menu.Ink"), which the rows replace by theirs.
inline void AddMenuLooks(UIHarness& harness)
{
    std::string document = R"(<Varquen_Skin_Definitions><Application Name="PresetEditor" /><Colorizers>
        <Colorizer Name="Menu.Clear" ColorType="SolidFill" Color="0x00000000" />
        </Colorizers><Parts>
        <Part Name="Menu.Ink" Width="8" Height="8" ResizeType="Tile" ColorizerName="Harness.Dark" ColorizerAlphaMod="1" />
        <Part Name="Menu.Clear" Width="8" Height="8" ResizeType="Tile" ColorizerName="Menu.Clear" ColorizerAlphaMod="1" />
        </Parts><Looks>
        <Look Name="Menu.HotKey">
          <ClientPart Name="Menu.Clear" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0" />
          <TextProperties TextLeftRel="0" TextLeftAbs="16" TextRightRel="1" TextRightAbs="0" TextHAlign="2"
                          TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="1"
                          TextForegroundPart="Menu.Ink" />
        </Look>
        <Look Name="Menu.Row">
          <ClientPart Name="Harness.Back" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0" />
          <TextProperties TextLeftRel="0" TextLeftAbs="24" TextRightRel="1" TextRightAbs="0" TextHAlign="0"
                          TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0"
                          TextForegroundPart="Harness.Back" />
        </Look>
        <Look Name="Menu.Separator">
          <ClientPart Name="Harness.Back" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0" />
        </Look></Looks><LookLists>)";
    const auto list = [&document](const char* name, int count, const char* look, const char* lastLook) {
        document += std::string(R"(<LookList Name=")") + name + R"(" NumLooks=")" + std::to_string(count) + R"(">)";
        for (int index = 0; index < count; ++index)
            document += std::string(R"(<Look Name=")") + (index + 1 == count ? lastLook : look) + R"(" Index=")" +
                        std::to_string(index) + R"(" />)";
        document += "</LookList>";
    };
    list(MenuItemLooks, 14, "Menu.Row", "Menu.Separator");
    list(MenuCheckLooks, 14, "Harness.Framed", "Harness.Framed");
    list(MenuHotKeyLooks, 1, "Menu.HotKey", "Menu.HotKey");
    list(PopupMenuLooks, 1, "Harness.Plain", "Harness.Plain");
    document += "</LookLists></Varquen_Skin_Definitions>";
    LControlFactory& factory = harness.Factory();
    ASSERT_EQ(S_OK, factory.ParseXML(document.data(), int32_t(document.size())))
        << factory.GetParseErrorText().ToUTF8().GetString();
}

// The row template "templateItem" of the application's skin: docked rows 8 high before their text
// grows them, the shortcut label right-aligned 15 pixels inside the right edge and as wide as its text,
// the 16-pixel check box 3 pixels from the left, both centred. The rows take the client width, or
// reach up to the scroll corner as the application's rows do.
inline std::string MenuItemTemplateXml(bool upToCorner = false)
{
    return std::string(
               R"(<SubControl Name="templateItem" Class="Framework.MenuItem" YIsDocked="True")"
               R"( XPositionToControl="Client" XPositionAbs="0" YPositionToControl="Client" YPositionAbs="0")") +
           (upToCorner ? R"( XSizeToControl="corner" XSizeRel="0" XSizeAbs="0")"
                       : R"( XSizeToControl="Client" XSizeRel="1" XSizeAbs="0")") +
           std::string(R"( YSizeToControl="Self" YSizeAbs="8")"
               R"( TextOverflowYType="Expand" FontName="Arial" FontSize="9" FontStyle="0">)"
               R"(<CreateParamList><CreateParam ID="NOT_FOCUSABLE" Type="Boolean">True</CreateParam></CreateParamList>)"
               R"(<Skin Name="Look" LookList=")") +
           MenuItemLooks + R"(" />)" +
           R"(<SubControl Name="hotKeyLabel" Class="Framework.Label")"
           R"( XPositionToControl="Client" XPlacementAnchor="1" XPositionRel="1" XPositionAbs="-15")"
           R"( YPositionToControl="Client" YPlacementAnchor="0.5" YPositionRel="0.5" YPositionAbs="0")"
           R"( XSizeToControl="Self" XSizeAbs="10" YSizeToControl="Self" YSizeAbs="10" TextOverflowXType="Expand">)"
           R"(<Skin Name="Look" LookList=")" +
           MenuHotKeyLooks + R"(" /></SubControl>)" +
           R"(<SubControl Name="checkBox" Class="Framework.Button")"
           R"( XPositionToControl="Client" XPositionAbs="3")"
           R"( YPositionToControl="Client" YPlacementAnchor="0.5" YPositionRel="0.5" YPositionAbs="0")"
           R"( XSizeToControl="Self" XSizeAbs="16" YSizeToControl="Self" YSizeAbs="16">)"
           R"(<CreateParamList><CreateParam ID="AUTO_VALUE_SET" Type="Boolean">True</CreateParam></CreateParamList>)"
           R"(<Skin Name="Look" LookList=")" +
           MenuCheckLooks + R"(" /></SubControl>)" + "</SubControl>";
}

// A "Framework.PopupMenu" element at a place in its parent's client area (70 by 71 in the
// application), with the row template; inner adds more children.
inline std::string PopupMenuXml(std::string_view name, int x = 0, int y = 0, int width = 70, int height = 71,
                                std::string_view inner = {})
{
    return SubControl(name, "Framework.PopupMenu", x, y, width, height, PopupMenuLooks,
                      MenuItemTemplateXml() + std::string(inner));
}

// A popup with the scroll-view parts of the application's popups: both bars hidden by the skin and
// docked at the right and bottom edges, the corner that holds their thickness (17, the bars' width),
// and rows reaching up to the corner. A maxHeight above 0 is the most the popup grows to; its bar's
// arrows are placed for a channel of channelLength. Needs AddScrollBarChannelLooks.
inline std::string ScrollingPopupMenuXml(std::string_view name, int x, int y, int maxHeight = 0, int channelLength = 26)
{
    const auto bar = [channelLength](const char* barName, bool vertical) {
        std::string xml = ScrollBarXml(barName, vertical, 0, 0, channelLength);
        const std::string placed =
            std::string(R"(<SubControl Name=")") + barName +
            R"(" Class="Framework.ScrollBar" IsVisible="False" XIsDocked="True" YIsDocked="True")" +
            (vertical ? R"( XPositionToControl="Client" XPositionRel="1" XPlacementAnchor="1" XSizeToControl="Self" XSizeAbs="17")"
                        R"( YPositionToControl="Client" YPositionAbs="0" YSizeToControl="Client" YSizeRel="1" YSizeAbs="0")"
                      : R"( YPositionToControl="Client" YPositionRel="1" YPlacementAnchor="1" YSizeToControl="Self" YSizeAbs="17")"
                        R"( XPositionToControl="Client" XPositionAbs="0" XSizeToControl="Client" XSizeRel="1" XSizeAbs="0")");
        return xml.replace(0, xml.find('>'), placed);
    };
    const std::string corner =
        R"(<SubControl Name="corner" Class="Framework.Panel" IsVisible="False" XIsDocked="True" YIsDocked="True")"
        R"( XPositionToControl="Client" XPositionRel="1" XPlacementAnchor="1" XPositionAbs="0")"
        R"( YPositionToControl="Client" YPositionRel="1" YPlacementAnchor="1" YPositionAbs="0")"
        R"( XSizeToControl="Self" XSizeAbs="17" YSizeToControl="Self" YSizeAbs="17">)"
        R"(<Skin Name="Look" LookList="Harness.Plain" /></SubControl>)";
    std::string xml = SubControl(name, "Framework.PopupMenu", x, y, 70, 71, PopupMenuLooks,
                                 bar("hBar", false) + bar("vBar", true) + corner + MenuItemTemplateXml(true));
    if (maxHeight > 0)
        xml.insert(xml.find(' '), R"( YMaxSizeAbs=")" + std::to_string(maxHeight) + R"(")");
    return xml;
}

// The skin's top-level "contextMenu" that a control's ShowContextMenu opens: 50 by 50, hidden, not
// clipped to its parent, z order 999, with the row template. For AddControlsSkin's topLevel.
inline std::string ContextMenuXml()
{
    std::string xml = PopupMenuXml("contextMenu", 0, 0, 50, 50);
    xml.insert(xml.find(' '), R"( Z_Order="999" ClipToParent="False" IsVisible="False")");
    return xml;
}

// The File menu's entries of the menu bar's string table, with the "CONTEXT_MENU0." prefix removed
// as LMenuDescriptor::CreateFromStrings takes them, in key order. The labels keep their blank before
// the "|".
inline LStringTable::Entries FileMenuEntries()
{
    using S = LStringTable::String;
    return {
        {S(u"00.MENU_FILE_SEND_PRESET_TO_DEVICE."), S(u"Send Program | Send this program to the controller.")},
        {S(u"01.MENU_FILE_GET_PRESET_TO_DEVICE."), S(u"Get Program | Get Program from the controller")},
        {S(u"02.-"), S(u"-")},
        {S(u"03.NID_MENU_FILE_LOAD_PRESET_FROM_FILE"), S(u"Open Program | Open Program from disk.")},
        {S(u"04.NID_MENU_FILE_SAVE_PRESET_TO_FILE"), S(u"Save Program | Save Program to disk")},
        {S(u"05.-"), S(u"-")},
        {S(u"06.NID_MENU_FILE_EXIT_REQ"), S(u"Exit|Exit RKT4 Editor")},
        {S(u"MENU_FILE_GET_PRESET_TO_DEVICE.0.NID_MENU_FILE_GET_PRESET1_TO_DEVICE"), S(u"Program 1")},
        {S(u"MENU_FILE_GET_PRESET_TO_DEVICE.1.NID_MENU_FILE_GET_PRESET2_TO_DEVICE"), S(u"Program 2")},
        {S(u"MENU_FILE_GET_PRESET_TO_DEVICE.2.NID_MENU_FILE_GET_PRESET3_TO_DEVICE"), S(u"Program 3")},
        {S(u"MENU_FILE_GET_PRESET_TO_DEVICE.3.NID_MENU_FILE_GET_PRESET4_TO_DEVICE"), S(u"Program 4")},
        {S(u"MENU_FILE_SEND_PRESET_TO_DEVICE.0.NID_MENU_FILE_SEND_PRESET0_TO_DEVICE"), S(u"Ram")},
        {S(u"MENU_FILE_SEND_PRESET_TO_DEVICE.1.NID_MENU_FILE_SEND_PRESET1_TO_DEVICE"), S(u"Program 1")},
        {S(u"MENU_FILE_SEND_PRESET_TO_DEVICE.2.NID_MENU_FILE_SEND_PRESET2_TO_DEVICE"), S(u"Program 2")},
        {S(u"MENU_FILE_SEND_PRESET_TO_DEVICE.3.NID_MENU_FILE_SEND_PRESET3_TO_DEVICE"), S(u"Program 3")},
        {S(u"MENU_FILE_SEND_PRESET_TO_DEVICE.4.NID_MENU_FILE_SEND_PRESET4_TO_DEVICE"), S(u"Program 4")},
    };
}

// The File menu: "Send Program " (sub-menu "Ram", "Program 1" to "Program 4"), "Get Program "
// (sub-menu "Program 1" to "Program 4"), a separator, "Open Program ", "Save Program ", a separator
// and "Exit".
inline RCPtr<LMenuDescriptor> FileMenu()
{
    return LMenuDescriptor::CreateFromStrings(FileMenuEntries());
}

// The menu bar's string table as the application's string document has it, under the table id given
// ("PresetEditor.MainControl|mainMenu" in the application).
inline std::string MainMenuStringTableXml(std::string_view tableId = "PresetEditor.MainControl|mainMenu")
{
    const auto entry = [](std::string_view id, std::string_view text) {
        return std::string(R"(<String ID=")") + std::string(id) + R"("><Locale LCID="0x0009">)" + std::string(text) +
               "</Locale></String>";
    };
    std::string document = R"(<Varquen_StringTable_Definitions><Application Name="PresetEditor" /><StringTable ID=")" +
                           std::string(tableId) + R"(">)";
    document += entry("MENU_LABEL.00", "File") + entry("MENU_LABEL.01", "Help");
    for (const auto& [key, text] : FileMenuEntries())
        document += entry("CONTEXT_MENU0." + std::string(key.ToUTF8().GetString()), text.ToUTF8().GetString());
    document += entry("CONTEXT_MENU1.00.NID_MENU_HELP_ABOUT_REQ", "About RKT4 Editor | About RKT4 Editor");
    document += entry("TOOLTIP", "mainMenu");
    document += "</StringTable></Varquen_StringTable_Definitions>";
    return document;
}

// Reads the menu bar's string table into the factory's application strings.
inline void AddMainMenuStrings(UIHarness& harness, std::string_view tableId = "PresetEditor.MainControl|mainMenu")
{
    const std::string document = MainMenuStringTableXml(tableId);
    harness.Factory().ParseStringTables(std::span<const char>(document.data(), document.size()), {}, 0x0409);
}

} // namespace VQ::Testing
