// The control tree the control benchmarks share: 500 controls of one plain class in a skin document
// (a root, 49 panels of 9 leaves, 9 leaves of the root's own), and the application the control core
// needs around them.
#pragma once

#include "vqframework/control/Clipboard.h"
#include "vqframework/control/Control.h"
#include "vqframework/control/RootWindow.h"
#include "vqframework/controlbase/ControlFactory.h"
#include "vqframework/graphics/MeasurementRenderer.h"
#include "vqframework/renderer/Renderer.h"
#include "vqframework/services/ApplicationServices.h"
#include "vqframework/system/LIniFileManager.h"

#include <string>

namespace VQ::Bench {

using String = LControlFactory::String;

// Forty-nine panels fill the 7 x 7 grid that SkinDocument's spread layout places them in (column p
// % 7, row p / 7), nine leaves fill each panel's 3 x 3 grid, and the root's nine leaves sit in one
// row along the bottom.
constexpr int PanelCount = 49;
constexpr int LeavesPerPanel = 9;
constexpr int RootLeaves = 9;
// The root, its panels with their leaves, and leaves of the root's own.
constexpr int ControlCount = 1 + PanelCount * (1 + LeavesPerPanel) + RootLeaves;
// 1 + 49 * (1 + 9) + 9 = 500. A change to any of the three counts must keep this total, or the
// build stops.
static_assert(ControlCount == 500);

// Adds nothing to LControl, so each control of the tree costs only what the control core itself
// does.
class BenchControl : public LControl {
public:
    BenchControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}
};

// The create function MakeBenchFactory registers for "Bench.Control". It fills `out` through
// LControl::Create and returns what that call returns.
inline RCPtr<LControl>& CreateBenchControl(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                    const RCPtr<LControlDescriptor>& descriptor)
{
    return LControl::Create<BenchControl>(out, parent, descriptor);
}

// The application as the control core sees it: a factory and an "application" centre.
class BenchApplication : public IApplicationServices {
public:
    // Registers itself through SetApplicationServices for as long as it lives, and the destructor
    // clears the registration. The factory may be null where only the notification centre is
    // needed.
    explicit BenchApplication(LControlFactory* factory)
        : m_factory(factory), m_center(LNotificationCenter::Create(u"application"))
    {
        SetApplicationServices(this);
    }
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;
    ~BenchApplication() { SetApplicationServices(nullptr); }

    // The "application" centre is made once per instance, and the same one is returned on every
    // call.
    RCPtr<LNotificationCenter> GetNotificationCenter() override { return m_center; }
    RCPtr<LRefCountedObject> GetRootModuleEngine() override { return nullptr; }
    RCPtr<LRefCountedObject> GetMidiManager() override { return nullptr; }
    // Answers 1 at once and shows nothing.
    int32_t ShowMessageBox(const StringT<char16_t, char>&, const StringT<char16_t, char>&, uint32_t) override
    {
        return 1;
    }
    StringT<char16_t, char> GetLocalizedString(const char16_t*) override { return {}; }
    RCPtr<LIniFileManager> GetSettingsStore() override { return nullptr; }
    int32_t GetSettingsFileHandle(int32_t) override { return 0; }
    RCPtr<LClipboard> GetClipboard() override { return nullptr; }
    RCPtr<LMeasurementRenderer> GetMeasurementRenderer() override { return nullptr; }
    uint32_t GetTimeMs() override { return 0; }
    double GetTimeSeconds() override { return 0; }
    LControlFactory* GetControlFactory() override { return m_factory; }
    RCPtr<LFont> GetDefaultFont() override { return nullptr; }
    // A fixed 1920 x 1080 work area, whatever the display.
    RectT<int32_t> GetWorkArea() override { return {0, 0, 1920, 1080}; }
    LRootWindow* GetActiveRootWindow() override { return nullptr; }
    LRootWindow* GetRootWindow(int32_t) override { return nullptr; }
    int32_t IndexOfRootWindow(const LRootWindow*) override { return -1; }
    int32_t GetRootWindowCount() override { return 0; }
    PointT<int32_t> GetScreenCursorPos() override { return {}; }
    // Reports every key as up and untoggled, and succeeds.
    VQRESULT GetKeyState(uint32_t, bool& pressed, bool& toggled) override
    {
        pressed = toggled = false;
        return S_OK;
    }
    uint32_t GetMouseButtons() override { return 0; }
    uintptr_t GetCursorHandle(const char16_t*) override { return 0; }
    RCPtr<LGlobalHotKeyManager> GetHotKeyManager() override { return nullptr; }
    void AddRootWindow(const RCPtr<LRootWindow>&) override {}
    int32_t RemoveRootWindow(const LRootWindow*) override { return -1; }
    // Draining the application drains its own centre, the same one GetNotificationCenter hands
    // out.
    bool ProcessNotifications(bool sendIdle) override { return m_center->ProcessNotifications(sendIdle); }
    StringT<char16_t, char> GetMainWindowClassName() override { return {}; }
    VQRESULT WriteProfileBinary(const StringT<char16_t, char>&, const StringT<char16_t, char>&, const uint8_t*,
                                uint32_t) override
    {
        return S_OK;
    }
    int32_t ReceiveCommandLine(const StringT<char16_t, char>&) override { return 0; }
    // Fails with E_FAIL and runs no loop.
    int32_t RunModalRootWindow(const RCPtr<LControl>&, bool) override { return E_FAIL; }
    RCPtr<LControl> CreateTopLevelControl(const StringT<char16_t, char>&) override { return nullptr; }

private:
    // Not owned: the caller keeps the factory's RCPtr for at least as long as this object.
    LControlFactory* m_factory;
    RCPtr<LNotificationCenter> m_center;
};

// Where a control sits: left, top, width, height in its parent's client area.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Without a placement the control is one 18-pixel row, half its parent's width, at row index.
inline std::string SubControl(const std::string& name, int index, const Placement* placement = nullptr)
{
    // The element is left open. The caller appends any children and then the closing
    // "</SubControl>", which is how SkinDocument nests leaves inside panels.
    std::string xml = "<SubControl Name=\"";
    xml += name;
    xml += "\" Class=\"Bench.Control\" TabStop=\"";
    xml += std::to_string(index);
    // A placement gives an absolute position and size in pixels, with no share of the parent's
    // width.
    if (placement) {
        xml += "\" XPositionRel=\"0\" XPositionAbs=\"";
        xml += std::to_string(placement->x);
        xml += "\" YPositionAbs=\"";
        xml += std::to_string(placement->y);
        xml += "\" XSizeAbs=\"";
        xml += std::to_string(placement->width);
        xml += "\" YSizeAbs=\"";
        xml += std::to_string(placement->height);
    } else {
        // Rows are 20 pixels apart and 18 high, leaving a 2-pixel gap. For example, index 3 gives
        // YPositionAbs 60. The width is half the parent's (XSizeToControl Parent, XSizeRel 0.5), 4
        // pixels in from its left.
        xml += "\" XPositionRel=\"0\" XPositionAbs=\"4\" YPositionAbs=\"";
        xml += std::to_string(index * 20);
        xml += "\" XSizeToControl=\"Parent\" XSizeRel=\"0.5";
    }
    // Only the row case adds the height here, because the placement branch has already written
    // YSizeAbs.
    if (!placement)
        xml += "\" YSizeAbs=\"18";
    // Every control is created not focusable and uses skin "S" with the look list "Two" that the
    // document declares.
    xml += "\"><CreateParamList>"
           "<CreateParam ID=\"NOT_FOCUSABLE\" Type=\"Boolean\">True</CreateParam></CreateParamList>"
           "<Skin Name=\"S\" LookList=\"Two\" FontSize=\"1\" FontSizeIsRelative=\"True\" />";
    return xml;
}

// With spread, the tree covers a 1024-pixel square instead of stacking every control in rows: the
// panels in a 7 x 7 grid with their leaves in 3 x 3 grids, the root's own leaves along the bottom.
inline std::string SkinDocument(bool spread = false)
{
    // The header declares one solid colorizer and one 8 x 8 tiled part P coloured by it. It then
    // declares two looks: "Text" covers the whole client area with P and carries text properties,
    // and "Plain" covers it with P inset by one pixel. The look list "Two", which every SubControl
    // names, holds both.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Varquen_Skin_Definitions>"
                      "<Application Name=\"PresetEditor\"/>"
                      "<Colorizers><Colorizer Name=\"C\" ColorType=\"SolidFill\" Color=\"0xFF333333\"/></Colorizers>"
                      "<Parts><Part Name=\"P\" Width=\"8\" Height=\"8\" ResizeType=\"Tile\" ColorizerName=\"C\""
                      " ColorizerAlphaMod=\"1\"/></Parts>"
                      "<Looks><Look Name=\"Text\"><ClientPart Name=\"P\" OffsetLeft=\"0\" OffsetTop=\"0\""
                      " OffsetRight=\"0\" OffsetBottom=\"0\"/><TextProperties TextLeftRel=\"0\" TextLeftAbs=\"2\""
                      " TextRightRel=\"1\" TextRightAbs=\"-2\" TextHAlign=\"0.5\" TextTopRel=\"0\" TextTopAbs=\"0\""
                      " TextBottomRel=\"1\" TextBottomAbs=\"0\" TextVAlign=\"0.5\" TextForegroundPart=\"P\"/></Look>"
                      "<Look Name=\"Plain\"><ClientPart Name=\"P\" OffsetLeft=\"1\" OffsetTop=\"1\""
                      " OffsetRight=\"-1\" OffsetBottom=\"-1\"/></Look></Looks>"
                      "<LookLists><LookList Name=\"Two\" NumLooks=\"2\"><Look Name=\"Text\" Index=\"0\"/>"
                      "<Look Name=\"Plain\" Index=\"1\"/></LookList></LookLists>"
                      "<Skins><Skin Name=\"Skin1\" FontName=\"Arial\" FontSize=\"9\">";
    // With spread, the root covers the whole 1024-pixel square, so a window of that size is
    // filled.
    const Placement root{0, 0, 1024, 1024};
    xml += SubControl("root", 0, spread ? &root : nullptr);
    for (int p = 0; p < PanelCount; ++p) {
        // Panels step 146 across and 140 down. For example, p = 10 is column 3, row 1, at (442,
        // 144). The last column ends at 880 + 140 = 1020, and the last row ends at 844 + 134 =
        // 978, above the root's leaves at 984.
        const Placement panel{4 + p % 7 * 146, 4 + p / 7 * 140, 140, 134};
        xml += SubControl("panel" + std::to_string(p), p, spread ? &panel : nullptr);
        for (int l = 0; l < LeavesPerPanel; ++l) {
            // Leaves step 44 across and 42 down inside their panel. For example, l = 4 sits at
            // (48, 46). The last, l = 8, ends at (132, 126), inside the panel's 140 x 134.
            const Placement leaf{4 + l % 3 * 44, 4 + l / 3 * 42, 40, 38};
            // Leaf names repeat in every panel, so a leaf is found through its panel, as the paint
            // bench looks up "panel24" and then "leaf4".
            xml += SubControl("leaf" + std::to_string(l), l, spread ? &leaf : nullptr);
            xml += "</SubControl>";
        }
        xml += "</SubControl>";
    }
    // The root's own leaves reuse the names leaf0 to leaf8, but their tab stops continue after the
    // panels at 49 to 57.
    for (int l = 0; l < RootLeaves; ++l) {
        // Steps of 110 across. l = 8 starts at 884 and ends at 984, and the row spans 984 to 1020
        // down.
        const Placement leaf{4 + l * 110, 984, 100, 36};
        xml += SubControl("leaf" + std::to_string(l), PanelCount + l, spread ? &leaf : nullptr);
        xml += "</SubControl>";
    }
    // Closes the root's element, which was opened at the root's SubControl call before the panels.
    xml += "</SubControl></Skin></Skins></Varquen_Skin_Definitions>";
    return xml;
}

// Counts a control and all of its descendants recursively, in any order. For the bench document it
// gives 500 only when every SubControl was created.
inline int CountControls(const LControl& control)
{
    int count = 1;
    const LControl::ChildControlList& children = control.GetChildren();
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        count += CountControls(*children.GetAt(i, LControl::ChildControlList::OrderInsertion));
    return count;
}

// A factory holding the bench skin with "Bench.Control" registered; null when the skin does not parse.
inline RCPtr<LControlFactory> MakeBenchFactory(bool spread = false)
{
    // The factory is named after the document's Application element.
    RCPtr<LControlFactory> factory(new LControlFactory(String(u"PresetEditor")));
    const std::string document = SkinDocument(spread);
    // A document that fails to parse gives a null factory, which callers test before building
    // anything.
    if (factory->ParseXML(document.data(), int32_t(document.size())) != S_OK)
        return nullptr;
    // Selects "Skin1", the document's only skin.
    factory->SetCurrentSkinIndex(0);
    // Registering after parsing is enough, since classes are looked up only when
    // CreateTopLevelControl builds the tree.
    factory->RegisterControlCreateFunction(String(u"Bench.Control"), &CreateBenchControl);
    return factory;
}

} // namespace VQ::Bench
