// Layout: the per-axis computation against parent, client, siblings, screen and pointer, the size
// limits from text and children, SetRect's propagation down, sideways and up, the run-time setters,
// the coordinate conversions, and the layout descriptor's records.
#include "ControlTestSupport.h"
#include "tests/harness/FakeWindowOSServices.h"
#include "tests/vqframework/controlbase/FakeMeasurementRenderer.h"
#include "vqframework/graphics/Colorizer.h"
#include "vqframework/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace VQ::Testing {
namespace {

using String = LControl::String;
using Rect = RectT<double>;

// A control that records the focus requests it gets and can be given the focus flags.
class FocusProbe : public TestControl {
public:
    FocusProbe(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}

    // Counts each request and reports success without changing the focus, so a test can read how
    // often the layout code handed the focus to this control.
    VQRESULT SetFocus(bool) override
    {
        ++focusRequests;
        return S_OK;
    }
    // Sets the focus flags directly, so a control looks focused, or looks like it holds the
    // focused control, without going through real focus handling.
    void MarkFocused() { m_hasFocus = true; }
    void MarkContainsFocus() { m_containsFocus = true; }

    // Read by ShrinkingToNothingHandsTheFocusToTheParent: each control that shrinks to nothing
    // while it holds the focus raises this count on its parent by one.
    int focusRequests = 0;
};

// Builds the record in field order: anchor, kind, name, rel, abs. The anchor comes last in the
// parameters so that most calls can leave it at 0.
LayoutPosition Position(int32_t kind, float rel, double abs, const char16_t* name = u"", float anchor = 0)
{
    return {anchor, kind, String(name), rel, abs};
}

// A size record measured against kind. For the client and named kinds, rel and abs locate the far
// edge rather than the width; see AnchorsAndFarEdgesPlaceTheControl.
LayoutSize Size(int32_t kind, float rel, double abs, const char16_t* name = u"")
{
    return {kind, String(name), rel, abs};
}

// A size of the control's own: abs is the width or height itself. Rel and the name stay empty, so
// the record matches what the Self kind reads.
LayoutSize Self(double abs)
{
    return {ReferenceSelf, String(), 0, abs};
}

// A size limit. named selects the name-based rules, such as "Children" or a child's name; an
// unnamed limit with abs 0 sets no bound (see SelfLimitsMoveByTheAnchorsShare).
LayoutLimit Limit(bool named, double abs, float rel = 0, const char16_t* name = u"")
{
    return {named, String(name), rel, abs};
}

// The setter form of a position. It carries the docked flag that the plain record keeps in the
// layout's XIsDocked and YIsDocked instead.
LayoutPositionSpec PositionSpec(int32_t kind, float rel, double abs, bool docked = false, const char16_t* name = u"",
                                float anchor = 0)
{
    return {anchor, kind, String(name), rel, abs, docked};
}

// The setter form of a size or limit. A kind of 1 with a name marks a named limit (see
// PlacementAndLimitsTravelPerAxis).
LayoutSizeSpec SizeSpec(int32_t kind, float rel, double abs, const char16_t* name = u"")
{
    return {kind, String(name), rel, abs};
}

// A look whose client area is inset by the offsets (right and bottom negative), with or without a
// text rectangle.
RCPtr<LLook> MakeLook(int32_t left, int32_t top, int32_t right, int32_t bottom,
                      const LookTextProperties* text = nullptr)
{
    RGBAColor color;
    // Any opaque colour will do: only the client-part offsets of this look matter to layout.
    color.SetARGB(0xFF336699);
    const RCPtr<LColorizer> colorizer =
        LColorizer::Create(String(u"tint"), LColorizer::SolidFill, color, color, 0, 0, 1, 1);
    const RCPtr<LVisualPartDescriptor> part =
        LVisualPartDescriptor::CreateFromColorizer(String(u"solid"), colorizer, 4, 4, ResizeStretch, 1, ImageRef());
    DockRecord dock;
    // With every offset marked as given, all four insets apply. With offsets 5, 4, -15 and -6 and
    // a look of 201 x 100, the client rect is {5, 4, 181, 90}.
    dock.offsetFlags = DockRecord::AllGiven;
    dock.OffsetLeft = left;
    dock.OffsetTop = top;
    dock.OffsetRight = right;
    dock.OffsetBottom = bottom;
    RCPtr<LLookDescriptor> descriptor = LLookDescriptor::Create(String(u"look"));
    // The client part decides the client rectangle that children measure against and that the
    // "Children" limits add as a frame.
    descriptor->SetClientPart(LDockedPart::Create(part, dock));
    // Text properties are set only when given, so a look without them has no text block to size
    // the control.
    if (text)
        descriptor->SetTextProperties(*text, nullptr);
    // The look is created from the descriptor and passed back. Tests add it to a control and
    // select it before a layout pass uses its client area.
    return LLook::Create(descriptor, false);
}

// The tooltip's text rectangle: inset by 2 on every side.
LookTextProperties InsetText()
{
    LookTextProperties text;
    // Left edge at 2 and right edge at full width (rel 1) minus 2. A control 61 wide therefore
    // gives a text rectangle 57 wide.
    text.TextLeftAbs = 2;
    text.TextRightRel = 1;
    text.TextRightAbs = -2;
    // The same inset vertically: one 13-pixel line needs a height of 13 + 4 = 17.
    text.TextTopAbs = 2;
    text.TextBottomRel = 1;
    text.TextBottomAbs = -2;
    return text;
}

class Layout : public ::testing::Test {
protected:
    // Each run of the fixture gets a fresh application, measurer and window, so state one test
    // leaves behind does not reach the next.
    Layout()
    {
        measurer->advance = 3;
        measurer->lineHeight = 13;
        // The measurer is installed before any look gets a font, so the text blocks measure with
        // these fixed metrics.
        app.services.measurementRenderer = measurer;
        // A window without a renderer over fake OS services. Per the later tests, its client area
        // is 1200 x 550 and sits at (100, 50) on the screen.
        window = LRootWindow::Create(RCPtr<LRenderer>(), &os);
        // Registered as both a root window and the active one, so a top-level control with no
        // window of its own measures against this window.
        app.services.rootWindows.push_back(window.Get());
        app.services.activeRootWindow = window.Get();
    }

    // A control whose layout is the one edit makes of a fresh descriptor's.
    template <class T = TestControl>
    RCPtr<T> Make(const RCPtr<LControl>& parent, const char16_t* name,
                  const std::function<void(LLayoutDescriptor&)>& edit = {})
    {
        // The control is built before its descriptor exists; CreateFromDescriptor below ties the
        // two together.
        RCPtr<T> control(new T(parent, String(name)));
        const RCPtr<LControlDescriptor> descriptor = MakeDescriptor(name);
        // The edit runs before creation, so the layout pass that creation performs already uses
        // the edited records.
        if (edit)
            edit(*descriptor->GetLayout());
        // Creation lays the control out once. Tests that call UpdateLayout right afterwards often
        // expect 1, meaning nothing changed.
        control->CreateFromDescriptor(descriptor);
        return control;
    }

    // A top-level control on the window that fills its client area.
    RCPtr<TestControl> MakeRoot()
    {
        // Client position 0 and size rel 1 put the far edges at the client's far edges, so the
        // root covers the window's whole 1200 x 550 client area.
        RCPtr<TestControl> root = Make(nullptr, u"root", [](LLayoutDescriptor& l) {
            l.XPosition = Position(ReferenceClient, 0, 0);
            l.YPosition = Position(ReferenceClient, 0, 0);
            l.XSize = Size(ReferenceClient, 1, 0);
            l.YSize = Size(ReferenceClient, 1, 0);
        });
        // The window is attached before the layout pass. A top-level control without a window
        // fails UpdateLayout with E_FAIL and keeps its rectangle (see
        // TopLevelFailuresChangeNothing).
        root->AttachToRootWindow(window.Get());
        root->UpdateLayout();
        return root;
    }

    // A child of parent at the client origin with a size of its own.
    RCPtr<TestControl> MakeBox(const RCPtr<LControl>& parent, const char16_t* name, double width, double height)
    {
        // A box at the parent's client origin with a fixed width and height, which tests later
        // move or resize through the setters.
        RCPtr<TestControl> box = Make(parent, name, [&](LLayoutDescriptor& l) {
            l.XPosition = Position(ReferenceClient, 0, 0);
            l.YPosition = Position(ReferenceClient, 0, 0);
            l.XSize = Self(width);
            l.YSize = Self(height);
        });
        // The layout was edited before creation, so this pass usually finds nothing to change. It
        // makes sure the rectangle is set whatever order the parent was built in.
        box->UpdateLayout();
        return box;
    }

    // A look with the text in the layout tests' font.
    RCPtr<LLook> MakeTextLook(const char16_t* text, const LookTextProperties& properties)
    {
        // No client inset, so the text rectangle depends only on the given properties.
        RCPtr<LLook> look = MakeLook(0, 0, 0, 0, &properties);
        // Size 9 of the test font. The fake measurer ignores the font, so only the fixed advance
        // and line height count.
        look->SetFont(LFont::GetFont(String(u"Layout Test Sans"), 9, 0));
        look->SetText(String(text));
        return look;
    }

    // Takes the window's dirty region. Because taking it leaves nothing behind, a call both checks
    // for invalidation and clears it, which AnEqualFontChangesNothingAnotherRelaysOut relies on.
    bool DirtyRegionIsEmpty()
    {
        RectRegion region;
        window->TakeDirtyRegion(region);
        return region.GetCount() == 0;
    }

    // Declared first, so the application services exist before the constructor body registers the
    // measurer and window in them.
    ControlTestApplication app;
    FakeWindowOSServices os;
    RCPtr<test::FakeMeasurementRenderer> measurer{new test::FakeMeasurementRenderer()};
    RCPtr<LRootWindow> window;
};

// Builds a knob panel 93 x 151 and lays out seven children that refer to each other by name.
TEST_F(Layout, KnobPanelChildrenFollowTheirReferences)
{
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> knob = Make(root, u"knob", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferenceClient, 0, 0);
        l.YPosition = Position(ReferenceClient, 0, 0);
        l.XSize = Size(ReferenceClient, 0, 93);
        l.YSize = Self(151);
    });
    knob->UpdateLayout();
    // The width comes from a client-relative far edge at 0 + 93, with the control at x 0, so it is
    // 93 wide.
    ASSERT_EQ((Rect{0, 0, 93, 151}), knob->GetRect());

    // One child per row: its four layout records and the rectangle it must end up with.
    struct Row {
        const char16_t* name;
        LayoutPosition x;
        LayoutPosition y;
        LayoutSize width;
        LayoutSize height;
        Rect expected;
    };
    // ccLabel runs from x 10 to a far edge at 0.4 x 93 = 37.2, a width of 27.2 kept as 27.
    // minLabel sits below it at 88 + 14 + 5 = 107, and a named size ends at the named control's
    // start plus its size: 10 + 27. ccNumericUpDown starts at 10 + 27 = 37 and ends at 0.9 x 93 =
    // 83.7, stored as 47 wide. knobNameLabel sits at 0.4 x 93 and 0.445 x 151, kept as 37 and 67.
    const Row rows[] = {
        {u"ccLabel", Position(ReferenceClient, 0, 10), Position(ReferenceClient, 0, 88), Size(ReferenceClient, 0.4f, 0),
         Self(14), {10, 88, 27, 14}},
        {u"minLabel", Position(ReferencePositionNamed, 0, 0, u"ccLabel"),
         Position(ReferencePositionNamed, 1, 5, u"ccLabel"), Size(ReferenceSizeNamed, 1, 0, u"ccLabel"), Self(14),
         {10, 107, 27, 14}},
        {u"maxLabel", Position(ReferencePositionNamed, 0, 0, u"ccLabel"),
         Position(ReferencePositionNamed, 1, 5, u"minLabel"), Size(ReferenceSizeNamed, 1, 0, u"ccLabel"), Self(14),
         {10, 126, 27, 14}},
        {u"knobNameLabel", Position(ReferenceClient, 0.4f, 0), Position(ReferenceClient, 0.445f, 0), Self(64), Self(14),
         {37, 67, 64, 14}},
        {u"ccNumericUpDown", Position(ReferencePositionNamed, 1, 0, u"ccLabel"),
         Position(ReferencePositionNamed, 0, 0, u"ccLabel"), Size(ReferenceClient, 0.9f, 0),
         Size(ReferenceSizeNamed, 1, 0, u"ccLabel"), {37, 88, 47, 14}},
        {u"maxNumericUpDown", Position(ReferencePositionNamed, 0, 0, u"ccNumericUpDown"),
         Position(ReferencePositionNamed, 0, 0, u"maxLabel"), Size(ReferenceSizeNamed, 1, 0, u"ccNumericUpDown"),
         Size(ReferenceSizeNamed, 1, 0, u"maxLabel"), {37, 126, 47, 14}},
        {u"minNumericUpDown", Position(ReferencePositionNamed, 0, 0, u"ccNumericUpDown"),
         Position(ReferencePositionNamed, 0, 0, u"minLabel"), Size(ReferenceSizeNamed, 1, 0, u"ccNumericUpDown"),
         Size(ReferenceSizeNamed, 1, 0, u"minLabel"), {37, 107, 47, 14}},
    };
    // Children are kept in creation order, which is also the order in which later rows name
    // earlier ones.
    std::vector<RCPtr<TestControl>> children;
    for (const Row& row : rows)
        children.push_back(Make(knob, row.name, [&row](LLayoutDescriptor& l) {
            l.XPosition = row.x;
            l.YPosition = row.y;
            l.XSize = row.width;
            l.YSize = row.height;
        }));

    // Laid out in LayoutOrder, each against the siblings before it...
    for (const RCPtr<TestControl>& child : children)
        child->UpdateLayout();
    // Each rectangle is checked against its row; the index in the message shows which row failed.
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(rows[i].expected, children[i]->GetRect()) << i;

    // ...and the same again when the panel's size change relays them out.
    knob->SetPlacement(0, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceClient, 0, 50));
    // Shrinking the panel to 50 and then restoring 93 relays out every child twice. Getting the
    // first rectangles back shows that a parent's size change recomputes the named references
    // against siblings that have already been updated.
    knob->SetPlacement(0, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceClient, 0, 93));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(rows[i].expected, children[i]->GetRect()) << i;
}

// Covers top-level controls that have no parent: they measure against the active window's client
// area, against the screen through ReferenceParent, and against the mouse pointer through any
// name.
TEST_F(Layout, TopLevelControlsMeasureAgainstWindowScreenAndPointer)
{
    // The dialog is laid out in the active window's client area before it has a window of its own.
    const RCPtr<TestControl> dialog = Make(nullptr, u"dialogAbout", [](LLayoutDescriptor& l) {
        // Half of 1200 minus half of 500 gives x 350; half of 550 minus half of 200 gives y 175.
        l.XPosition = Position(ReferenceClient, 0.5f, 0, u"", 0.5f);
        l.YPosition = Position(ReferenceClient, 0.5f, 0, u"", 0.5f);
        l.XSize = Self(500);
        l.YSize = Self(200);
    });
    // Creation laid it out; a second pass finds nothing to change.
    EXPECT_EQ((Rect{350, 175, 500, 200}), dialog->GetRect());
    // 1 means the pass ran and found the rectangle unchanged. Elsewhere, 0 means it changed.
    EXPECT_EQ(1, dialog->UpdateLayout());
    EXPECT_EQ((Rect{350, 175, 500, 200}), dialog->GetRect());
    // Nothing asked the OS to move or resize a window, because the dialog has no window of its
    // own.
    EXPECT_TRUE(os.windowRects.empty());

    // "Screen" is the screen's origin in client coordinates, with the work area's size.
    app.services.workArea = {30, 40, 1600, 900};
    const RCPtr<TestControl> screen = Make(nullptr, u"screen", [](LLayoutDescriptor& l) {
        // The client origin is at (100, 50) on the screen, so the screen's origin is x -100. Y is
        // 900 - 20 = 880 from that origin, which gives 830. The work area's own offset of (30, 40)
        // does not enter; only its size does (0.5 x 1600 = 800 wide).
        l.XPosition = Position(ReferenceParent, 0, 0);
        l.YPosition = Position(ReferenceParent, 1, -20);
        l.XSize = Size(ReferenceParent, 0.5f, 0);
        l.YSize = Self(20);
    });
    screen->UpdateLayout();
    EXPECT_EQ((Rect{-100, 830, 800, 20}), screen->GetRect());
    // Nothing so far asked where the pointer is; only a named reference reads it.
    EXPECT_EQ(0, app.services.screenCursorReads) << "no layout so far follows the pointer";

    // Any name means the pointer, in client coordinates.
    app.services.screenCursorPos = {400, 300};
    // The pointer at (400, 300) on the screen is (300, 250) in client coordinates. Abs 5 moves x
    // to 305. The height's far edge at 250 + 100 leaves 100, because rel is 0.
    const RCPtr<TestControl> popup = Make(nullptr, u"popup", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferencePositionNamed, 0, 5, u"anything");
        l.YPosition = Position(ReferencePositionNamed, 0, 0, u"anything");
        l.XSize = Self(40);
        l.YSize = Size(ReferenceSizeNamed, 0, 100, u"anything");
    });
    popup->UpdateLayout();
    EXPECT_EQ((Rect{305, 250, 40, 100}), popup->GetRect());
    // The pointer was read at least once while computing the rectangle above.
    EXPECT_LT(0, app.services.screenCursorReads);

    // Without an active window the first window serves.
    app.services.activeRootWindow = nullptr;
    // With no active window the first root window, here the same 1200 x 550 one, is used: 600 + 10
    // - 250 gives x 360.
    dialog->SetPlacement(0, PositionSpec(ReferenceClient, 0.5f, 10, false, u"", 0.5f), SizeSpec(ReferenceSelf, 0, 500));
    EXPECT_EQ((Rect{360, 175, 500, 200}), dialog->GetRect());
}

// A control a child reads its parent's size from while both are being built.
class SizeWitness : public TestControl {
public:
    // Gets the parent and name through TestControl.
    SizeWitness(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}

    // The override counts each resize that comes in through the window-size entry, then lays out
    // as usual, so a test can tell whether building the control went through that entry.
    VQRESULT UpdateLayout(int32_t width, int32_t height) override
    {
        ++parentResizes;
        return TestControl::UpdateLayout(width, height);
    }

    // Stays 0 if the control was only placed while it was built.
    int parentResizes = 0;
};

// The creation function that the factory calls for the class "Test.Witness"; it builds a
// SizeWitness from the skin's descriptor.
RCPtr<LControl>& CreateSizeWitness(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                   const RCPtr<LControlDescriptor>& descriptor)
{
    // The out reference is filled and returned, in the form the factory expects from a creation
    // function.
    return LControl::Create<SizeWitness>(out, parent, descriptor);
}

// Checks that a top-level control built for a given window is laid out against that window's
// client size, not the active window's.
TEST_F(Layout, ATopLevelControlIsBuiltAgainstTheWindowItIsMadeFor)
{
    // The active window is 1200 x 550; the one the control is made for is smaller.
    FakeWindowOSServices targetOs;
    // The target window's client area is 300 x 200, set before the window is created from these
    // services.
    targetOs.clientSize = {300, 200};
    const RCPtr<LRootWindow> target = LRootWindow::Create(RCPtr<LRenderer>(), &targetOs);
    // Registered before the skin is parsed, so "half" is built as a SizeWitness.
    app.factory->RegisterControlCreateFunction(String(u"Test.Witness"), &CreateSizeWitness);
    // "made" fills its parent's client area, which for a top-level control is the window's. "half"
    // has a far edge at half of its parent's width and a fixed height of 10.
    const std::string skin =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Varquen_Skin_Definitions><Skins><Skin Name=\"S\">"
        "<SubControl Name=\"made\" Class=\"Test.Control\" XPositionAbs=\"0\" YPositionAbs=\"0\""
        " XSizeToControl=\"Client\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeToControl=\"Client\" YSizeRel=\"1\""
        " YSizeAbs=\"0\">"
        "<SubControl Name=\"half\" Class=\"Test.Witness\" XPositionAbs=\"0\" YPositionAbs=\"0\""
        " XSizeToControl=\"Parent\" XSizeRel=\"0.5\" XSizeAbs=\"0\" YSizeAbs=\"10\"/></SubControl></Skin></Skins></Varquen_Skin_Definitions>";
    // A parse failure would leave no "made" template, so the test stops here.
    ASSERT_EQ(S_OK, app.factory->ParseXML(skin.data(), int32_t(skin.size())));
    // Makes the last skin in the factory's list the current one.
    app.factory->SetCurrentSkinIndex(int32_t(app.factory->GetSkins().GetCount()) - 1);

    // Its children are placed once, against the size it has in that window.
    RCPtr<LControl> made;
    // Building against target.Get() makes that window the one the control is attached to and
    // measured in.
    app.factory->CreateTopLevelControl(made, String(u"made"), target.Get());
    ASSERT_TRUE(made);
    EXPECT_EQ(target, made->GetRootWindow());
    // 300 x 200 is the target's client area, not the active window's 1200 x 550.
    EXPECT_EQ((Rect{0, 0, 300, 200}), made->GetRect());
    const RCPtr<LControl> half = made->FindChild(String(u"half"));
    ASSERT_TRUE(half);
    // 0.5 x 300 = 150, measured from the parent's final width during the build.
    EXPECT_EQ((Rect{0, 0, 150, 10}), half->GetRect());
    // No later resize through the window entry reached the child, which confirms the single
    // placement.
    EXPECT_EQ(0, static_cast<SizeWitness&>(*half).parentResizes);
    // The window it was made for serves only while it is built.
    EXPECT_EQ(nullptr, app.factory->GetWindowBeingFilled(made->GetControlDescriptor().Get()));

    // Made for no window in particular, it measures against the active one, as before.
    RCPtr<LControl> unplaced;
    // No window given: the control falls back to the active window's 1200 x 550.
    app.factory->CreateTopLevelControl(unplaced, String(u"made"), nullptr);
    ASSERT_TRUE(unplaced);
    EXPECT_EQ((Rect{0, 0, 1200, 550}), unplaced->GetRect());
    // Both controls are closed so their windows and children do not outlive the fixture.
    made->Close();
    unplaced->Close();
}

// Each failure case must leave the rectangle it had before the call.
TEST_F(Layout, TopLevelFailuresChangeNothing)
{
    // No layout yet.
    const RCPtr<TestControl> bare(new TestControl(nullptr, String(u"bare")));
    // A control built with new and never given a descriptor has no layout to compute from.
    EXPECT_EQ(E_FAIL, bare->UpdateLayout());
    EXPECT_EQ((Rect{}), bare->GetRect());

    // A created top-level control without a window of its own.
    RCPtr<LControl> created;
    // Created from a default descriptor without attaching it to a root window.
    LControl::Create<TestControl>(created, nullptr, MakeDescriptor(u"created"));
    ASSERT_TRUE(created->IsCreated());
    const Rect before = created->GetRect();
    // The failure keeps the rectangle that creation produced.
    EXPECT_EQ(E_FAIL, created->UpdateLayout());
    EXPECT_EQ(before, created->GetRect());

    // Without a layout the computation needs a parent or a screen to refuse.
    Rect rect{1, 2, 3, 4};
    // With a null layout, passing a parent makes the call fail with E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, LControl::ComputeControlRect(nullptr, created.Get(), {}, {}, {}, rect));
    // A screen rectangle with area fails the same way.
    EXPECT_EQ(E_INVALIDARG, LControl::ComputeControlRect(nullptr, nullptr, {0, 0, 10, 10}, {}, {}, rect));
    rect = {1, 2, 3, 4};
    // A screen that is 10 wide but 0 high is accepted, and the result is the empty rectangle,
    // overwriting the {1, 2, 3, 4} put there before.
    EXPECT_EQ(S_OK, LControl::ComputeControlRect(nullptr, nullptr, {0, 0, 10, 0}, {}, {}, rect));
    EXPECT_EQ((Rect{}), rect);

    // The window's resize entry ignores the size and reports success even when nothing happens.
    EXPECT_EQ(S_OK, static_cast<UITarget&>(*created).UpdateLayout(10, 10));

    // No window anywhere.
    app.services.activeRootWindow = nullptr;
    // With no root windows at all, a top-level control has nothing to measure against.
    app.services.rootWindows.clear();
    const RCPtr<TestControl> orphan = Make(nullptr, u"orphan");
    EXPECT_EQ(E_FAIL, orphan->UpdateLayout());
    // The rectangle stays empty because no pass succeeded.
    EXPECT_EQ((Rect{}), orphan->GetRect());
}

// Each case is laid out in a 200 x 100 host; only the x axis varies.
TEST_F(Layout, AnchorsAndFarEdgesPlaceTheControl)
{
    // The root fills the window, so the host below is a plain 200 x 100 client area.
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> host = MakeBox(root, u"host", 200, 100);
    // The name, a label for failure messages, the x records and the expected x and width.
    struct Case {
        const char16_t* name;
        const char* what;
        LayoutPosition position;
        LayoutSize size;
        double x;
        double width;
    };
    // c0: 200 - 10 = 190 is the right edge, so x is 140. c4: the far edge at 40 lies before 100,
    // and with anchor 1 the control spans 40..100. c5 and c6: a far edge after the position with
    // anchor 1, or an anchor outside 0..1, collapse to width 0 at 100. c8: with no such sibling
    // the position is just its abs 7, and the far edge lands at 30, which leaves 23.
    const Case cases[] = {
        {u"c0", "right anchored", Position(ReferenceClient, 1, -10, u"", 1), Self(50), 140, 50},
        {u"c1", "anchor 0.5 keeps its point", Position(ReferenceClient, 0, 100, u"", 0.5f), Size(ReferenceClient, 0, 140), 60,
         80},
        {u"c2", "far edge at the position", Position(ReferenceClient, 1, 0), Size(ReferenceClient, 1, 0), 200, 0},
        {u"c3", "far edge before, anchor 0", Position(ReferenceClient, 0, 100), Size(ReferenceClient, 0, 40), 100, 0},
        {u"c4", "far edge before, anchor 1", Position(ReferenceClient, 0, 100, u"", 1), Size(ReferenceClient, 0, 40), 40, 60},
        {u"c5", "far edge after, anchor 1", Position(ReferenceClient, 0, 100, u"", 1), Size(ReferenceClient, 0, 140), 100, 0},
        {u"c6", "anchor outside 0..1", Position(ReferenceClient, 0, 100, u"", 1.5f), Size(ReferenceClient, 0, 40), 100, 0},
        {u"c7", "negative own size", Position(ReferenceClient, 0, 10), Self(-5), 10, 0},
        {u"c8", "unknown sibling", Position(ReferencePositionNamed, 1, 7, u"nobody"), Size(ReferenceSizeNamed, 1, 30, u"nobody"),
         7, 23},
    };
    // Each case gets a fresh child of the same host, so earlier cases do not affect later ones.
    for (const Case& c : cases) {
        const RCPtr<TestControl> child = Make(host, c.name, [&c](LLayoutDescriptor& l) {
            l.XPosition = c.position;
            l.XSize = c.size;
            l.YPosition = Position(ReferenceClient, 0, 0);
            l.YSize = Self(10);
        });
        child->UpdateLayout();
        // Only x and width are checked; y and height are fixed by the edit above.
        EXPECT_EQ(c.x, child->GetRect().x) << c.what;
        EXPECT_EQ(c.width, child->GetRect().width) << c.what;
    }
}

// An anchor or a share read from a skin can be infinite; the rectangle stays finite and settles.
TEST_F(Layout, InfiniteLayoutValuesGiveAFiniteRectangleThatSettles)
{
    // Same 200 x 100 host as in the anchor cases.
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> host = MakeBox(root, u"host", 200, 100);
    // A float infinity, the type that anchors and shares are stored in.
    const float infinity = std::numeric_limits<float>::infinity();
    // Only the x records vary; the name labels the failure.
    struct Case {
        const char16_t* name;
        const char* what;
        LayoutPosition position;
        LayoutSize size;
    };
    // i5 puts both the position and the size far beyond any usable coordinate, with no infinity
    // involved.
    const Case cases[] = {
        {u"i0", "infinite anchor", Position(ReferenceClient, 0, 10, u"", infinity), Self(50)},
        {u"i1", "infinite anchor, no size", Position(ReferenceClient, 0, 10, u"", infinity), Self(0)},
        {u"i2", "infinite position share", Position(ReferenceClient, infinity, 0), Self(50)},
        {u"i3", "infinite size share", Position(ReferenceClient, 0, 0), Size(ReferenceClient, infinity, 0)},
        {u"i4", "negative infinite share", Position(ReferenceClient, -infinity, 0), Size(ReferenceClient, -infinity, 0)},
        {u"i5", "beyond the coordinate limit", Position(ReferenceClient, 0, 1e300), Self(1e300)},
    };
    // Each case uses a fresh child of the same host.
    for (const Case& c : cases) {
        const RCPtr<TestControl> child = Make(host, c.name, [&c](LLayoutDescriptor& l) {
            l.XPosition = c.position;
            l.XSize = c.size;
            l.YPosition = Position(ReferenceClient, 0, 0);
            l.YSize = Self(10);
        });
        child->UpdateLayout();
        // The rectangle is read once after the first pass.
        const Rect rect = child->GetRect();
        EXPECT_TRUE(std::isfinite(rect.x) && std::isfinite(rect.width)) << c.what;
        // 4503599627370496 is 2^52, past which a double can no longer hold every whole number.
        // Both x and width must stay within it.
        EXPECT_LE(std::fabs(rect.x), 4503599627370496.0) << c.what;
        EXPECT_LE(std::fabs(rect.width), 4503599627370496.0) << c.what;
        // 1 shows the clamped result is stable: running again on it changes nothing.
        EXPECT_EQ(child->UpdateLayout(), 1) << c.what;
    }
}

// ReferenceParent measures against the parent's whole rectangle, frame included, expressed in the
// parent's client coordinates.
TEST_F(Layout, ParentFrameIncludesTheParentsNonClientArea)
{
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> host = MakeBox(root, u"host", 200, 100);
    // Insets of 5, 4, 15 and 6 on the left, top, right and bottom.
    host->AddLook(MakeLook(5, 4, -15, -6));
    host->SelectLook(0);
    // Changing the width to 201 relays the host out, which also sizes the new look: 201 - 5 - 15 =
    // 181 and 100 - 4 - 6 = 90.
    host->SetPlacement(0, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 201));
    ASSERT_EQ((Rect{5, 4, 181, 90}), host->GetLookClientRect(-1));

    // The outer rectangle, in client coordinates, and the client area.
    const RCPtr<TestControl> outer = Make(host, u"outer", [](LLayoutDescriptor& l) {
        // The parent's outer rectangle starts 5 left and 4 above its client origin, hence x -5 and
        // y -4 at the full 201 x 100.
        l.XPosition = Position(ReferenceParent, 0, 0);
        l.YPosition = Position(ReferenceParent, 0, 0);
        l.XSize = Size(ReferenceParent, 1, 0);
        l.YSize = Size(ReferenceParent, 1, 0);
    });
    // One pass computes the rectangle.
    outer->UpdateLayout();
    EXPECT_EQ((Rect{-5, -4, 201, 100}), outer->GetRect());
    // The position is left at the descriptor's default, which here places the control at the
    // client origin.
    const RCPtr<TestControl> inner = Make(host, u"inner", [](LLayoutDescriptor& l) {
        l.XSize = Size(ReferenceClient, 1, 0);
        l.YSize = Size(ReferenceClient, 1, 0);
    });
    // Client-relative far edges at rel 1 give exactly the 181 x 90 client area.
    inner->UpdateLayout();
    EXPECT_EQ((Rect{0, 0, 181, 90}), inner->GetRect());
}

// A docked axis is stored shifted by the parent's scroll offset, so the control stays in view
// while the content scrolls.
TEST_F(Layout, DockedAxesKeepTheirPlaceWhileTheParentScrolls)
{
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> view = MakeBox(root, u"view", 200, 100);
    // A vertical scroll of 30.
    view->ScrollOffset() = {0, 30};
    const RCPtr<TestControl> docked = Make(view, u"docked", [](LLayoutDescriptor& l) {
        // Only y is docked; x behaves as usual.
        l.YIsDocked = true;
        l.XPosition = Position(ReferenceClient, 0, 0);
        l.YPosition = Position(ReferenceClient, 0, 10);
        l.XSize = Self(50);
        l.YSize = Self(20);
    });
    // Position 10 plus the scroll of 30 is stored as 40.
    docked->UpdateLayout();
    EXPECT_EQ((Rect{0, 40, 50, 20}), docked->GetRect());

    // A sibling that refers to it sees it unscrolled; a plain one is not moved.
    const RCPtr<TestControl> below = Make(view, u"below", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferenceClient, 0, 0);
        // A reference to the docked sibling reads its unscrolled y of 10. With height 20 its far
        // edge is 30, where "below" starts.
        l.YPosition = Position(ReferencePositionNamed, 1, 0, u"docked");
        l.XSize = Self(50);
        l.YSize = Size(ReferenceSizeNamed, 1, 0, u"docked");
    });
    // The height's far edge is docked's 10 + 20 = 30, the same as below's start, so the height is
    // 0.
    below->UpdateLayout();
    EXPECT_EQ((Rect{0, 30, 50, 0}), below->GetRect());
    // The new fixed height of 5 leaves y at 30: below is not docked, so the scroll does not move
    // it.
    below->SetPlacement(1, PositionSpec(ReferencePositionNamed, 1, 0, false, u"docked"), SizeSpec(ReferenceSelf, 0, 5));
    EXPECT_EQ((Rect{0, 30, 50, 5}), below->GetRect());
}

// Normalize fixes a negative size by flipping, and layout applies it to every computed rectangle.
TEST_F(Layout, NormalizeFlipsNegativeSizesAndSnapsEdgesDown)
{
    // A width of -20 from x 50 covers 30..50.
    Rect flipped{50, 0, -20, 10};
    flipped.Normalize();
    EXPECT_EQ((Rect{30, 0, 20, 10}), flipped);
    // 10.5 and 27.2 come out as 10 and 27.
    Rect fractional{10.5, 0, 27.2, 14};
    fractional.Normalize();
    EXPECT_EQ((Rect{10, 0, 27, 14}), fractional);

    // UpdateLayout normalises what it computes.
    const RCPtr<TestControl> root = MakeRoot();
    // A fractional position and size go through the same normalisation inside UpdateLayout.
    const RCPtr<TestControl> child = Make(root, u"child", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferenceClient, 0, 10.5);
        l.YPosition = Position(ReferenceClient, 0, 0);
        l.XSize = Self(27.2);
        l.YSize = Self(14);
    });
    child->UpdateLayout();
    EXPECT_EQ((Rect{10, 0, 27, 14}), child->GetRect());
}

// An Expand overflow (type 1) on both axes lets the text set a control whose own size is 0.
TEST_F(Layout, ExpandingTextGrowsTheTooltip)
{
    const RCPtr<TestControl> root = MakeRoot();
    // Placed at the root's client origin by the descriptor's default position.
    const RCPtr<TestControl> tooltip = Make(root, u"toolTip", [](LLayoutDescriptor& l) {
        l.XSize = Self(0);
        l.YSize = Self(0);
        l.TextOverflowXType = 1;
        l.TextOverflowYType = 1;
    });
    // Text 57 wide in a 2-pixel inset.
    tooltip->AddLook(MakeTextLook(u"abcdefghi abcdefghi", InsetText()));
    tooltip->SelectLook(0);
    // 19 characters of 3 pixels each.
    ASSERT_EQ(57, tooltip->GetLook(-1)->GetTextBlock()->GetTextWidth());

    // 57 + 4 = 61 wide and 13 + 4 = 17 high.
    tooltip->UpdateLayout();
    EXPECT_EQ((Rect{0, 0, 61, 17}), tooltip->GetRect());
    // The line fits, so the text is left unwrapped.
    EXPECT_FALSE(tooltip->GetLook(-1)->GetTextBlock()->GetWrap());

    // A "Self" maximum stops the width; the text wraps and the height follows the wrapped lines.
    tooltip->SetSizeLimits(0, SizeSpec(0, 0, 0), SizeSpec(0, 0, 40));
    // A width of 40 leaves 36 for text, so the two 9-letter words go on two lines: 2 x 13 + 4 = 30
    // high.
    EXPECT_EQ((Rect{0, 0, 40, 30}), tooltip->GetRect());
    // Capping the width switches the text block to wrapping.
    EXPECT_TRUE(tooltip->GetLook(-1)->GetTextBlock()->GetWrap());
    // Only x has a maximum, so y reads 0, which means no bound.
    EXPECT_EQ((PointT<double>{40, 0}), tooltip->GetMaxSize());
}

// A text rectangle that does not follow the control's size cannot ask the control to grow.
TEST_F(Layout, TextThatCannotGrowWithTheControlAddsNothing)
{
    // Equal relative edges: the text rectangle keeps its size whatever the control's.
    LookTextProperties fixed;
    // Left at 2 and right at 20, both with rel 0, so the text rectangle is 18 wide at any control
    // width.
    fixed.TextLeftAbs = 2;
    fixed.TextRightAbs = 20;
    fixed.TextTopAbs = 0;
    fixed.TextBottomAbs = 5;
    // The records are filled before the label is created from them.
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> label = Make(root, u"label", [](LLayoutDescriptor& l) {
        l.XSize = Self(12);
        l.YSize = Self(3);
        // An unnamed minimum of 8, below the own width of 12, so it changes nothing.
        l.XMinSize = Limit(false, 8);
        l.TextOverflowXType = 1;
        l.TextOverflowYType = 1;
    });
    // The label was laid out at creation before the look existed.
    label->AddLook(MakeTextLook(u"abcdefghi abcdefghi", fixed));
    label->SelectLook(0);
    // Laid out at creation without the look; the text changes nothing.
    EXPECT_EQ(1, label->UpdateLayout());
    EXPECT_EQ((Rect{0, 0, 12, 3}), label->GetRect());

    // Wrap and Clip do not grow the control either.
    const RCPtr<TestControl> clipped = Make(root, u"clipped", [](LLayoutDescriptor& l) {
        // Self-sized 5 x 5, with wrapping on x and the default overflow on y.
        l.XSize = Self(5);
        l.YSize = Self(5);
        l.TextOverflowXType = 2;
    });
    // The usual inset text, which would need 61 x 17 if it expanded.
    clipped->AddLook(MakeTextLook(u"abcdefghi abcdefghi", InsetText()));
    clipped->SelectLook(0);
    // Neither Wrap on x nor the default on y grows the control.
    clipped->UpdateLayout();
    EXPECT_EQ((Rect{0, 0, 5, 5}), clipped->GetRect());
}

// Only the label whose x overflow is Expand follows the new text with its width.
TEST_F(Layout, ANewTextGrowsALabelOnlyWhereTheTextMayExpandIt)
{
    const RCPtr<TestControl> root = MakeRoot();
    // Both labels start with empty text and a width of 0, differing only in the x overflow.
    auto makeLabel = [&](const char16_t* name, int32_t overflowX) {
        const RCPtr<TestControl> label = Make(root, name, [&](LLayoutDescriptor& l) {
            l.XSize = Self(0);
            l.YSize = Self(17);
            l.TextOverflowXType = overflowX;
        });
        // The empty text gives the first layout nothing to size from.
        label->AddLook(MakeTextLook(u"", InsetText()));
        label->SelectLook(0);
        label->UpdateLayout();
        return label;
    };
    // Type 1 expands the control with its text.
    const RCPtr<TestControl> expanding = makeLabel(u"expanding", 1);
    // Type 0 clips.
    const RCPtr<TestControl> clipping = makeLabel(u"clipping", 0);

    // 19 characters of 3 pixels and the inset of 2 on both sides.
    EXPECT_EQ(S_OK, expanding->SetText(String(u"abcdefghi abcdefghi")));
    EXPECT_EQ(61, expanding->GetRect().width);
    EXPECT_EQ(S_OK, expanding->SetText(String(u"abcdefghi abcdefghi abc")));
    // 23 characters: 23 x 3 + 4 = 73.
    EXPECT_EQ(73, expanding->GetRect().width);

    EXPECT_EQ(S_OK, clipping->SetText(String(u"abcdefghi abcdefghi")));
    // The clipping label keeps its width of 0 whatever the text.
    EXPECT_EQ(0, clipping->GetRect().width);
}

// SetText relays out only when on some axis a "Self" minimum meets a text overflow other than Clip.
// The probe: the layout is edited behind the control's back, so only a new layout pass moves it.
TEST_F(Layout, SetTextRelaysOutOnlyWhereTheTextCanSizeTheControl)
{
    // The x and y overflow types, whether each axis's minimum is a named "Children" limit, and
    // whether SetText should relay out.
    struct Case {
        const char16_t* name;
        int32_t overflowX;
        bool namedMinX;
        int32_t overflowY;
        bool namedMinY;
        bool relayout;
    };
    // The two named-minimum cases show that a named limit stops its own axis from triggering.
    // namedXExpandY still relays out through y.
    const Case cases[] = {
        {u"clipBoth", 0, false, 0, false, false},  {u"expandX", 1, false, 0, false, true},
        {u"wrapX", 2, false, 0, false, true},      {u"expandY", 0, false, 1, false, true},
        {u"namedMinX", 1, true, 0, false, false},  {u"namedMinY", 0, false, 1, true, false},
        {u"namedXExpandY", 1, true, 1, false, true},
    };
    // One root for all cases; each case gets its own control, named after the case.
    const RCPtr<TestControl> root = MakeRoot();
    for (const Case& c : cases) {
        const RCPtr<TestControl> control = Make(root, c.name, [&](LLayoutDescriptor& l) {
            l.XSize = Self(10);
            l.YSize = Self(10);
            l.TextOverflowXType = c.overflowX;
            l.TextOverflowYType = c.overflowY;
            // An unnamed minimum of abs 0 is a Self minimum with no bound; it only makes text on
            // that axis count.
            l.XMinSize = Limit(c.namedMinX, 0, 0, c.namedMinX ? u"Children" : u"");
            l.YMinSize = Limit(c.namedMinY, 0, 0, c.namedMinY ? u"Children" : u"");
        });
        // Creation laid the control out at its own 10 x 10.
        ASSERT_EQ((Rect{0, 0, 10, 10}), control->GetRect()) << std::string(String(c.name).ToUTF8());
        // Edited directly, so only a new layout pass will pick up the 30.
        control->GetLayout()->XSize = Self(30);

        // Without the request no text change relays out.
        EXPECT_TRUE(control->SetText(String(u"first"), false));
        EXPECT_EQ(10, control->GetRect().width) << std::string(String(c.name).ToUTF8());

        // SetText that is allowed to relay out: the width becomes 30 only where the case expects a
        // relayout.
        EXPECT_EQ(S_OK, control->SetText(String(u"second")));
        EXPECT_EQ(c.relayout ? 30 : 10, control->GetRect().width) << std::string(String(c.name).ToUTF8());
    }
}

// ApplyFont compares the new font by name, size and style. An equal font returns 1 and does
// nothing.
TEST_F(Layout, AnEqualFontChangesNothingAnotherRelaysOut)
{
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> control = MakeBox(root, u"box", 10, 10);
    // Size 9 of the test font is applied first.
    ASSERT_EQ(S_OK, control->ApplyFont(LFont::GetFont(String(u"Layout Test Sans"), 9, 0)));
    // The 30 is a probe: only a new layout pass applies it.
    control->GetLayout()->XSize = Self(30);
    // Drains whatever the font change invalidated, so the check below sees only what follows.
    DirtyRegionIsEmpty();

    // The same name, size and style: no new font, no layout, no redraw.
    EXPECT_EQ(1, control->ApplyFont(LFont::GetFont(String(u"Layout Test Sans"), 9, 0)));
    EXPECT_EQ(10, control->GetRect().width);
    EXPECT_TRUE(DirtyRegionIsEmpty());

    // Size 10 differs, so the control relays out, picks up the 30 and invalidates.
    EXPECT_EQ(S_OK, control->ApplyFont(LFont::GetFont(String(u"Layout Test Sans"), 10, 0)));
    EXPECT_EQ(30, control->GetRect().width);
    EXPECT_FALSE(DirtyRegionIsEmpty());
}

// A Self minimum or maximum changes the size around the anchor's point. With anchor 0.5 at x 100,
// the rectangle stays centred on 100.
TEST_F(Layout, SelfLimitsMoveByTheAnchorsShare)
{
    const RCPtr<TestControl> root = MakeRoot();
    // Centred on x = 100: a minimum grows it around that point, a maximum shrinks it around it.
    const RCPtr<TestControl> control = Make(root, u"control", [](LLayoutDescriptor& l) {
        // Anchor 0.5 at x 100.
        l.XPosition = Position(ReferenceClient, 0, 100, u"", 0.5f);
        l.XSize = Self(300);
        l.YSize = Self(10);
        // An unnamed maximum with abs 0 sets no bound.
        l.XMaxSize = Limit(false, 0);
    });
    // 100 - 150 = -50 for a width of 300.
    control->UpdateLayout();
    EXPECT_EQ((Rect{-50, 0, 300, 10}), control->GetRect()) << "Abs 0 is no maximum";
    // Neither axis has a maximum.
    EXPECT_EQ((PointT<double>{0, 0}), control->GetMaxSize());

    // SetSizeLimits returns false once the records are stored and laid out. A maximum of 120
    // centres at 100 - 60 = 40.
    EXPECT_FALSE(control->SetSizeLimits(0, SizeSpec(0, 0, 0), SizeSpec(0, 0, 120)));
    EXPECT_EQ((Rect{40, 0, 120, 10}), control->GetRect());
    // A minimum of 400 puts x at 100 - 200 = -100; the earlier maximum is replaced by 0, meaning
    // none.
    EXPECT_FALSE(control->SetSizeLimits(0, SizeSpec(0, 0, 400), SizeSpec(0, 0, 0)));
    EXPECT_EQ((Rect{-100, 0, 400, 10}), control->GetRect());
    // The Rel of a "Self" minimum does not count.
    EXPECT_FALSE(control->SetSizeLimits(1, SizeSpec(0, 5, 30), SizeSpec(0, 0, 0)));
    // Y is anchored at 0, so the height grows from 10 to 30 in place.
    EXPECT_EQ((Rect{-100, 0, 400, 30}), control->GetRect());

    // ApplyMinSize is called directly on a size already at the minimum.
    PointT<double> position{0, 0};
    PointT<double> size{400, 30};
    // 0 means the size already satisfies the minimum.
    EXPECT_EQ(0, control->ApplyMinSize(position, size));
    size = {10, 30};
    // 1 means the size was raised; the width goes from 10 to 400.
    EXPECT_EQ(1, control->ApplyMinSize(position, size));
    EXPECT_EQ((PointT<double>{400, 30}), size);
}

// "Children" with rel 1 makes the children's extent, plus the frame, the minimum size.
TEST_F(Layout, ChildrenMinimumCoversTheChildrenAndAddsTheFrameOnce)
{
    const RCPtr<TestControl> root = MakeRoot();
    // The panel's own size of 10 x 10 is smaller than any children will need.
    const RCPtr<TestControl> panel = Make(root, u"panel", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferenceClient, 0, 10);
        l.YPosition = Position(ReferenceClient, 0, 10);
        l.XSize = Self(10);
        l.YSize = Self(10);
        // Named "Children" with rel 1 and abs 0 on both axes.
        l.XMinSize = Limit(true, 0, 1, u"Children");
        l.YMinSize = Limit(true, 0, 1, u"Children");
    });
    // Without children the rule does nothing.
    panel->UpdateLayout();
    // No children, so the own 10 x 10 stays.
    EXPECT_EQ((Rect{10, 10, 10, 10}), panel->GetRect());

    // A frame of 2 + 3 across and 1 + 4 down.
    panel->AddLook(MakeLook(2, 1, -3, -4));
    panel->SelectLook(0);
    // A 30 x 20 child at the client origin.
    const RCPtr<TestControl> first = MakeBox(panel, u"first", 30, 20);
    // Only the extent counts: the first child's offset does not widen the box.
    first->SetPlacement(0, PositionSpec(ReferenceClient, 0, 5), SizeSpec(ReferenceSelf, 0, 30));
    // A second child covering x 20..60 and y 10..40.
    const RCPtr<TestControl> second = Make(panel, u"second", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferenceClient, 0, 20);
        l.YPosition = Position(ReferenceClient, 0, 10);
        l.XSize = Self(40);
        l.YSize = Self(30);
    });
    // Laying out the second child grows the parent through its minimum.
    second->UpdateLayout();
    // Box: x 5..60, y 0..40.
    EXPECT_EQ((Rect{10, 10, 55 + 5, 40 + 5}), panel->GetRect());
    // The parent has already settled.
    EXPECT_EQ(1, panel->UpdateLayout());

    // A later child that does not clip is left out; the first counts whatever its clipping.
    second->SetClipToParent(false);
    // Only the first child counts now: x 5..35 and y 0..20, plus the frame.
    panel->UpdateLayout();
    EXPECT_EQ((Rect{10, 10, 30 + 5, 20 + 5}), panel->GetRect());
    first->SetClipToParent(false);
    // Unclipping the first child as well changes nothing: it counts whatever its clipping.
    panel->UpdateLayout();
    EXPECT_EQ((Rect{10, 10, 30 + 5, 20 + 5}), panel->GetRect());
}

// Each case uses its own panel so the docked flags of the two cases do not mix.
TEST_F(Layout, ChildrenBoxCorrectsDockedChildrenAfterTheFirst)
{
    // Two children 10 high in a panel scrolled by 30: one at y 0, one docked at y 10 (stored as 40).
    struct Case {
        const char* what;
        bool firstDocked;
        double extent;
    };
    const Case cases[] = {
        // The docked second child lies at 40 - 30 - 30 = -20, the first at -30: -30..-10.
        {"docked second child", false, 20},
        // The first child is taken without the correction: 40 - 30 = 10, the second at -30: -30..20.
        {"docked first child", true, 50},
    };
    // One root for both panels.
    const RCPtr<TestControl> root = MakeRoot();
    for (const Case& c : cases) {
        // The panel starts 0 high, so the minimum alone sets its height.
        const RCPtr<TestControl> panel = MakeBox(root, c.firstDocked ? u"panelB" : u"panelA", 50, 0);
        // A vertical scroll of 30 on the panel.
        panel->ScrollOffset() = {0, 30};
        // Builds an edit for a child 10 x 10 at the given y, docked on y or not.
        const auto at = [](double y, bool docked) {
            return [y, docked](LLayoutDescriptor& l) {
                l.YIsDocked = docked;
                l.YPosition = Position(ReferenceClient, 0, y);
                l.XSize = Self(10);
                l.YSize = Self(10);
            };
        };
        // In the second case the first child is the docked one, at y 10.
        const RCPtr<TestControl> first = Make(panel, u"first", at(c.firstDocked ? 10 : 0, c.firstDocked));
        first->UpdateLayout();
        // The second child is docked exactly when the first is not.
        const RCPtr<TestControl> second = Make(panel, u"second", at(c.firstDocked ? 0 : 10, !c.firstDocked));
        second->UpdateLayout();
        // Y gets the "Children" minimum only now, so the panel is measured once against both
        // children.
        panel->SetSizeLimits(1, SizeSpec(1, 1, 0, u"Children"), SizeSpec(0, 0, 0));
        // The expected extents come from the existing case comments: 20 in the first case, 50 in
        // the second.
        EXPECT_EQ(c.extent, panel->GetRect().height) << c.what;
    }
}

// A minimum that names one child covers that child's far edge, moving the start only as far as the
// anchor allows.
TEST_F(Layout, NamedMinimumNeedsAnAnchorThatCanReachTheEdge)
{
    const RCPtr<TestControl> root = MakeRoot();
    // A 10 x 10 panel at the client origin.
    const RCPtr<TestControl> panel = MakeBox(root, u"panel", 10, 10);
    const RCPtr<TestControl> kid = MakeBox(panel, u"kid", 20, 10);
    // The child spans x 10..30.
    kid->SetPlacement(0, PositionSpec(ReferenceClient, 0, 10), SizeSpec(ReferenceSelf, 0, 20));
    // Kind 1 with the name "kid" is a named minimum that follows that child.
    panel->SetSizeLimits(0, SizeSpec(1, 1, 0, u"kid"), SizeSpec(0, 0, 0));
    // Covers the child: far edge 10 + 20.
    EXPECT_EQ((Rect{0, 0, 30, 10}), panel->GetRect());

    // Anchor and abs of the panel's minimum, the position and size passed in, the result, and the
    // values that must come back.
    struct Case {
        float anchor;
        double abs;
        double p;
        double s;
        VQRESULT result;
        double expectedP;
        double expectedS;
    };
    // Results: E_FAIL means the anchor cannot reach the child's far edge and leaves the values
    // alone; 1 means they were changed; 0 means they already cover it. Case 2: the far edge at 30
    // is reached from an anchor of 0.5 at 0 by growing to 60 and starting at -30.
    const Case cases[] = {
        {1, 0, 0, 0, E_FAIL, 0, 0},      // far edge after the control, anchor 1
        {0.5f, 0, 0, 0, 1, -30, 60},     // grows both ways around the anchor
        {0, -50, 100, 10, E_FAIL, 100, 10}, // far edge before the position, anchor 0
        {0.5f, -50, 100, 10, 1, 80, 50}, // far 80: the start moves there, the size grows by 20 / 0.5
        {0, 0, 0, 100, 0, 0, 100},       // already covered
    };
    // Each case edits the records in place and calls ApplyMinSize directly.
    for (const Case& c : cases) {
        // The anchor is taken from the x position record.
        panel->GetLayout()->XPosition.anchor = c.anchor;
        panel->GetLayout()->XMinSize.abs = c.abs;
        // Only x is checked; y carries a size of 10 that plays no part.
        PointT<double> position{c.p, 0};
        PointT<double> size{c.s, 10};
        // The anchor and abs in the message identify the case.
        EXPECT_EQ(c.result, panel->ApplyMinSize(position, size)) << c.anchor << " " << c.abs;
        EXPECT_EQ(c.expectedP, position.x) << c.anchor << " " << c.abs;
        EXPECT_EQ(c.expectedS, size.x) << c.anchor << " " << c.abs;
    }

    // A name that is neither a child nor "Children" does nothing.
    panel->GetLayout()->XMinSize.name = String(u"nobody");
    PointT<double> position{0, 0};
    PointT<double> size{0, 0};
    // 0 with the size untouched: an unknown name counts as already satisfied.
    EXPECT_EQ(0, panel->ApplyMinSize(position, size));
    EXPECT_EQ((PointT<double>{0, 0}), size);
}

// A "Children" maximum shrinks the panel to the extent of all its children, unless the first child
// is docked on both axes.
TEST_F(Layout, ChildrenMaximumShrinksToTheChildrenUnlessTheFirstIsDockedOnBothAxes)
{
    const RCPtr<TestControl> root = MakeRoot();
    // A panel 500 x 300 with a maximum only on x.
    const RCPtr<TestControl> panel = Make(root, u"panel", [](LLayoutDescriptor& l) {
        l.XSize = Self(500);
        l.YSize = Self(300);
        l.XMaxSize = Limit(true, 0, 1, u"Children");
    });
    // No children, so the rule does not act.
    panel->UpdateLayout();
    EXPECT_EQ((Rect{0, 0, 500, 300}), panel->GetRect()) << "no children";

    // The first child covers x 0..100.
    const RCPtr<TestControl> first = MakeBox(panel, u"first", 100, 50);
    // The second covers x 50..200 and does not clip to its parent.
    const RCPtr<TestControl> second = Make(panel, u"second", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferenceClient, 0, 50);
        l.XSize = Self(150);
        l.YSize = Self(20);
        // Unlike the "Children" minimum, the maximum counts unclipped children.
        l.ClipToParent = false;
    });
    second->UpdateLayout();
    // Every child counts, clipped or not: x 0..200.
    EXPECT_EQ((Rect{0, 0, 200, 300}), panel->GetRect());

    // With a frame the maximum adds it.
    panel->AddLook(MakeLook(3, 0, -7, 0));
    panel->SelectLook(0);
    // The relayout gives 200 + 10 = 210.
    panel->UpdateLayout();
    EXPECT_EQ((Rect{0, 0, 210, 300}), panel->GetRect());

    // A first child docked on both axes turns the rule off.
    first->SetPlacementXY(PositionSpec(ReferenceClient, 0, 0, true), SizeSpec(ReferenceSelf, 0, 100),
                          PositionSpec(ReferenceClient, 0, 0, true), SizeSpec(ReferenceSelf, 0, 50));
    panel->UpdateLayout();
    EXPECT_EQ((Rect{0, 0, 500, 300}), panel->GetRect());
    // The maximum the rule set is gone as well.
    EXPECT_EQ((PointT<double>{0, 0}), panel->GetMaxSize());
}

// A size change travels down to the children, sideways to later siblings that name the control,
// and up to a parent whose minimum depends on it.
TEST_F(Layout, SizeChangesReachChildrenLaterSiblingsAndTheParent)
{
    const RCPtr<TestControl> root = MakeRoot();
    // The parent grows with its children.
    const RCPtr<TestControl> row = Make(root, u"row", [](LLayoutDescriptor& l) {
        l.XSize = Self(0);
        l.YSize = Self(20);
        l.XMinSize = Limit(true, 0, 1, u"Children");
    });
    row->UpdateLayout();
    // a spans x 0..30.
    const RCPtr<TestControl> a = MakeBox(row, u"a", 30, 20);
    // fill's far edges follow a's client area on both axes.
    const RCPtr<TestControl> fill = Make(a, u"fill", [](LLayoutDescriptor& l) {
        l.XSize = Size(ReferenceClient, 1, 0);
        l.YSize = Size(ReferenceClient, 1, 0);
    });
    fill->UpdateLayout();
    // b starts 5 after a's right edge.
    const RCPtr<TestControl> b = Make(row, u"b", [](LLayoutDescriptor& l) {
        l.XPosition = Position(ReferencePositionNamed, 1, 5, u"a");
        l.XSize = Self(40);
        l.YSize = Self(20);
    });
    b->UpdateLayout();
    // b is at 30 + 5 = 35.
    EXPECT_EQ((Rect{35, 0, 40, 20}), b->GetRect());
    // The row's minimum covers b's right edge: 35 + 40 = 75.
    EXPECT_EQ((Rect{0, 0, 75, 20}), row->GetRect());
    EXPECT_EQ((Rect{0, 0, 30, 20}), fill->GetRect());

    // SetPlacement returns false once the record is stored. a widens to 60.
    EXPECT_FALSE(a->SetPlacement(0, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 60)));
    EXPECT_EQ((Rect{0, 0, 60, 20}), fill->GetRect()) << "children";
    // 60 + 5 = 65.
    EXPECT_EQ((Rect{65, 0, 40, 20}), b->GetRect()) << "later sibling";
    // 65 + 40 = 105.
    EXPECT_EQ((Rect{0, 0, 105, 20}), row->GetRect()) << "parent";
    // The propagation leaves a's layout running again.
    EXPECT_FALSE(a->IsLayoutSuspended());

    // A pure move relays out the later sibling but not the children.
    fill->GetLayout()->XSize = Self(10);
    // A move that keeps the width of 60.
    a->SetPlacement(0, PositionSpec(ReferenceClient, 0, 10), SizeSpec(ReferenceSelf, 0, 60));
    EXPECT_EQ((Rect{0, 0, 60, 20}), fill->GetRect());
    // The later sibling moves: 10 + 60 + 5 = 75.
    EXPECT_EQ((Rect{75, 0, 40, 20}), b->GetRect());
}

// A top-level control with a window of its own resizes that window to match, and a second pass
// finds nothing to change.
TEST_F(Layout, TopLevelSizeMovesTheWindowAndSecondLayoutChangesNothing)
{
    // The root was laid out to the window's own client area, so the OS got no request.
    const RCPtr<TestControl> root = MakeRoot();
    EXPECT_TRUE(os.windowRects.empty()) << "the window already covers the control";

    // A fixed size of 800 x 400 instead of the client-relative one.
    root->SetPlacementXY(PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 800),
                         PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 400));
    // The size change reached the OS.
    ASSERT_FALSE(os.windowRects.empty());
    // The client origin stays at (100, 50) on the screen and the size becomes 800 x 400.
    EXPECT_EQ((RectT<int32_t>{100, 50, 800, 400}), os.windowRects.back());

    // A new child invalidates part of the window.
    const RCPtr<TestControl> child = MakeBox(root, u"child", 30, 20);
    EXPECT_FALSE(DirtyRegionIsEmpty()) << "a change invalidates";
    // Neither child nor root changes again.
    EXPECT_EQ(1, child->UpdateLayout());
    // The second pass invalidates nothing.
    EXPECT_EQ(1, root->UpdateLayout());
    EXPECT_TRUE(DirtyRegionIsEmpty());
    // Setting the rectangle the control already has returns 1.
    EXPECT_EQ(1, child->SetRect({0, 0}, {30, 20}));
}

// A size set from outside is followed by the control's own layout, with or without children; a
// size its layout computed stays.
TEST_F(Layout, ASizeSetDirectlyGivesWayToTheLayout)
{
    // The layout reapplies its own result after an outside SetRect that changes the size.
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> leaf = MakeBox(root, u"leaf", 30, 20);
    // SetRect returns 0 for a change, but the layout then restores 0, 0, 30 x 20.
    EXPECT_EQ(0, leaf->SetRect({5, 5}, {50, 50}));
    EXPECT_EQ((Rect{0, 0, 30, 20}), leaf->GetRect());

    // The same holds for a control with children.
    const RCPtr<TestControl> box = MakeBox(root, u"box", 40, 30);
    const RCPtr<TestControl> inner = MakeBox(box, u"inner", 10, 10);
    EXPECT_EQ(0, box->SetRect({0, 0}, {60, 60}));
    EXPECT_EQ((Rect{0, 0, 40, 30}), box->GetRect());
    // The child is still laid out at its own 10 x 10.
    EXPECT_EQ((Rect{0, 0, 10, 10}), inner->GetRect());

    // A move that keeps the size does not relayout.
    EXPECT_EQ(0, leaf->SetRect({7, 3}, {30, 20}));
    EXPECT_EQ((Rect{7, 3, 30, 20}), leaf->GetRect());
    // Only a later layout pass moves it back, returning 0 for the change.
    EXPECT_EQ(0, leaf->UpdateLayout());
    EXPECT_EQ((Rect{0, 0, 30, 20}), leaf->GetRect());
}

// A layout run again on the inputs of its last run gives the same rectangle without computing it;
// a change to any one input it reads (its own records edited in place, the parent's size, client
// area or scroll) must still reach the rectangle.
TEST_F(Layout, ARepeatedLayoutFollowsEachInputItReads)
{
    using Edit = std::function<void(LLayoutDescriptor&, TestControl& host)>;
    // A setup edit, the edit under test, and the rectangle expected after it.
    struct Row {
        const char* what;
        Edit before;
        Edit edit;
        Rect expected;
    };
    // The no-op edit, for rows that need no setup or no change.
    const Edit none = [](LLayoutDescriptor&, TestControl&) {};
    // The child starts at 0.1 x 200 + 5 = 25, with its far edge at 0.5 x 200 = 100, which leaves
    // 75. For example, anchor 0.5 keeps the point 25 with the far edge 75 beyond it, so x is -50
    // and the width 150. The client-area row measures against 180 (200 - 5 - 15): x 0.1 x 180 + 5
    // = 23 and far edge 90, which gives 67.
    const Row rows[] = {
        {"nothing", none, none, {25, 10, 75, 20}},
        {"position abs", none, [](LLayoutDescriptor& l, TestControl&) { l.XPosition.abs = 15; }, {35, 10, 65, 20}},
        {"position rel", none, [](LLayoutDescriptor& l, TestControl&) { l.XPosition.rel = 0.2f; }, {45, 10, 55, 20}},
        {"anchor", none, [](LLayoutDescriptor& l, TestControl&) { l.XPosition.anchor = 0.5f; }, {-50, 10, 150, 20}},
        // A kind no reader produces measures against nothing.
        {"position kind", none, [](LLayoutDescriptor& l, TestControl&) { l.XPosition.kind = 99; }, {5, 10, 95, 20}},
        {"size rel", none, [](LLayoutDescriptor& l, TestControl&) { l.XSize.rel = 0.75f; }, {25, 10, 125, 20}},
        {"size abs", none, [](LLayoutDescriptor& l, TestControl&) { l.XSize.abs = -10; }, {25, 10, 65, 20}},
        {"size kind", none, [](LLayoutDescriptor& l, TestControl&) { l.XSize.kind = ReferenceSelf; }, {25, 10, 0, 20}},
        {"own size", none, [](LLayoutDescriptor& l, TestControl&) { l.YSize.abs = 30; }, {25, 10, 75, 30}},
        {"minimum", none, [](LLayoutDescriptor& l, TestControl&) { l.XMinSize = Limit(false, 90); }, {25, 10, 90, 20}},
        {"maximum", none, [](LLayoutDescriptor& l, TestControl&) { l.XMaxSize = Limit(false, 50); }, {25, 10, 50, 20}},
        {"docked", [](LLayoutDescriptor&, TestControl& host) { host.ScrollOffset() = {7, 0}; },
         [](LLayoutDescriptor& l, TestControl&) { l.XIsDocked = true; }, {32, 10, 75, 20}},
        {"parent scroll", [](LLayoutDescriptor& l, TestControl&) { l.XIsDocked = true; },
         [](LLayoutDescriptor&, TestControl& host) { host.ScrollOffset() = {7, 0}; }, {32, 10, 75, 20}},
        {"parent client area",
         none,
         [](LLayoutDescriptor&, TestControl& host) {
             // Neither a new look nor its size relays the children out.
             host.AddLook(MakeLook(5, 4, -15, -6));
             // Selecting the look changes the client area, but only the SetSize below gives the
             // look its size.
             host.SelectLook(0);
             // The look's size is set directly, without relaying out the host.
             host.GetLook(0)->SetSize(200, 100);
         },
         {23, 10, 67, 20}},
        {"parent size", none,
         [](LLayoutDescriptor&, TestControl& host) {
             // A host 300 wide: x 0.1 x 300 + 5 = 35 and far edge 150, which gives 115.
             host.SetPlacement(0, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 300));
         },
         {35, 10, 115, 20}},
    };
    // Each row uses a fresh host so edits do not carry over.
    const RCPtr<TestControl> root = MakeRoot();
    for (const Row& row : rows) {
        // The same name each time; Close at the end of the loop removes the previous host.
        const RCPtr<TestControl> host = MakeBox(root, u"host", 200, 100);
        const RCPtr<TestControl> child = Make(host, u"child", [](LLayoutDescriptor& l) {
            l.XPosition = Position(ReferenceClient, 0.1f, 5);
            l.YPosition = Position(ReferenceClient, 0, 10);
            l.XSize = Size(ReferenceClient, 0.5f, 0);
            l.YSize = Self(20);
        });
        // The setup runs before the two passes, so its effect is part of the cached inputs.
        row.before(*child->GetLayout(), *host);
        child->UpdateLayout();
        // 1 confirms that the second pass was served from the last inputs.
        EXPECT_EQ(1, child->UpdateLayout()) << row.what;
        // The edit goes behind the control's back; only the pass below can notice it.
        row.edit(*child->GetLayout(), *host);
        child->UpdateLayout();
        EXPECT_EQ(row.expected, child->GetRect()) << row.what;
        // Closing the host detaches it, so the next row's "host" is the only one with that name.
        host->Close();
    }
}

// A layout that names the control itself reads the rectangle its own SetRect has just changed, so
// the layout after SetRect's child pass moves it on, even without children; one creation settles it.
TEST_F(Layout, ALayoutNamingItsOwnControlSettlesInOnePass)
{
    using Edit = std::function<void(LLayoutDescriptor&)>;
    // The control's name, the edit to its layout, and the rectangle that must come out of
    // creation.
    struct Row {
        const char* what;
        const char16_t* name;
        Edit edit;
        Rect expected;
    };
    // The first two rows place the control and size it from its own start: 10 + 20 = 30 ends at x
    // 30, and 5 + 30 ends at y 35.
    const Row rows[] = {
        {"width from its own x", u"a",
         [](LLayoutDescriptor& l) {
             l.XPosition = Position(ReferenceClient, 0, 10);
             l.XSize = Size(ReferenceSizeNamed, 0, 20, u"a");
             l.YSize = Self(10);
         },
         {10, 0, 20, 10}},
        {"height from its own y", u"a",
         [](LLayoutDescriptor& l) {
             l.YPosition = Position(ReferenceClient, 0, 5);
             l.XSize = Self(40);
             l.YSize = Size(ReferenceSizeNamed, 0, 30, u"a");
         },
         {0, 5, 40, 30}},
        // As wide as the sibling from its own right edge on: it settles where both agree.
        {"after its own right edge", u"b",
         [](LLayoutDescriptor& l) {
             l.XPosition = Position(ReferencePositionNamed, 1, 0, u"b");
             l.XSize = Size(ReferenceSizeNamed, 1, 0, u"wide");
             l.YSize = Self(10);
         },
         {600, 0, 0, 10}},
    };
    // One root; each row gets its own host.
    const RCPtr<TestControl> root = MakeRoot();
    for (const Row& row : rows) {
        // A host wide enough for the 600-wide sibling.
        const RCPtr<TestControl> host = MakeBox(root, u"host", 800, 100);
        // "wide" spans x 0..600; the third row's size reads its far edge.
        MakeBox(host, u"wide", 600, 10);
        SCOPED_TRACE(row.what);
        // Creation alone must reach the settled rectangle.
        const RCPtr<TestControl> control = Make(host, row.name, row.edit);
        EXPECT_EQ(row.expected, control->GetRect()) << "created";
        // 1: nothing left to change.
        EXPECT_EQ(1, control->UpdateLayout()) << "settled";
        EXPECT_EQ(row.expected, control->GetRect()) << "again";
        // Closing the host frees the names for the next row.
        host->Close();
    }
}

// A control that has the focus, or holds the focused control, and is shrunk to zero size asks its
// parent to take the focus.
TEST_F(Layout, ShrinkingToNothingHandsTheFocusToTheParent)
{
    const RCPtr<TestControl> root = MakeRoot();
    // FocusProbe parents count the requests.
    const RCPtr<FocusProbe> parent = Make<FocusProbe>(root, u"parent", [](LLayoutDescriptor& l) {
        l.XSize = Self(100);
        l.YSize = Self(100);
    });
    parent->UpdateLayout();
    const RCPtr<FocusProbe> focused = Make<FocusProbe>(parent, u"focused", [](LLayoutDescriptor& l) {
        l.XSize = Self(10);
        l.YSize = Self(10);
    });
    focused->UpdateLayout();
    // Marked focused without a SetFocus call, so the count starts at 0.
    focused->MarkFocused();
    // 5 high is still visible, so the focus stays.
    focused->SetPlacement(1, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 5));
    EXPECT_EQ(0, parent->focusRequests) << "still visible";
    // 0 high: the parent is asked once.
    focused->SetPlacement(1, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 0));
    EXPECT_EQ(1, parent->focusRequests);

    const RCPtr<FocusProbe> container = Make<FocusProbe>(parent, u"container", [](LLayoutDescriptor& l) {
        l.XSize = Self(10);
        l.YSize = Self(10);
    });
    container->UpdateLayout();
    // Holding the focused control counts the same as having the focus.
    container->MarkContainsFocus();
    // Width 0 on x is enough to move the focus again.
    container->SetPlacement(0, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 0));
    EXPECT_EQ(2, parent->focusRequests);
}

// The setters return true when a record was not stored as given, and false when it was stored and
// laid out.
TEST_F(Layout, SettersReportRecordsThatDidNotStick)
{
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> parent = MakeBox(root, u"parent", 100, 100);
    const RCPtr<TestControl> child = MakeBox(parent, u"child", 10, 10);

    // Normal operation: stored, laid out, false.
    EXPECT_FALSE(child->SetPlacement(0, PositionSpec(ReferenceClient, 0, 7), SizeSpec(ReferenceSelf, 0, 12)));
    // x 7 and width 12; y keeps its 10.
    EXPECT_EQ((Rect{7, 0, 12, 10}), child->GetRect());

    // A bad axis stores nothing but still lays out.
    child->GetLayout()->YSize.abs = 33;
    // Axis 2 does not exist.
    EXPECT_TRUE(child->SetPlacement(2, PositionSpec(ReferenceClient, 0, 50), SizeSpec(ReferenceSelf, 0, 50)));
    // Axis -1 does not exist either.
    EXPECT_TRUE(child->SetSizeLimits(-1, SizeSpec(0, 0, 50), SizeSpec(0, 0, 60)));
    // 33 came from the direct edit, so the layout pass ran.
    EXPECT_EQ((Rect{7, 0, 12, 33}), child->GetRect());

    // A changed docked flag marks the parent's orders for sorting again; an unchanged one does not.
    const int32_t count = parent->GetChildren().GetModificationCount();
    child->SetPlacement(0, PositionSpec(ReferenceClient, 0, 7), SizeSpec(ReferenceSelf, 0, 12));
    // Same records, same docked flag: no bump.
    EXPECT_EQ(count, parent->GetChildren().GetModificationCount());
    child->SetPlacement(0, PositionSpec(ReferenceClient, 0, 7, true), SizeSpec(ReferenceSelf, 0, 12));
    // Docking x bumps the count once.
    EXPECT_EQ(count + 1, parent->GetChildren().GetModificationCount());
    child->SetPlacementXY(PositionSpec(ReferenceClient, 0, 7, false), SizeSpec(ReferenceSelf, 0, 12),
                          PositionSpec(ReferenceClient, 0, 0, true), SizeSpec(ReferenceSelf, 0, 33));
    // X goes from docked to not docked and Y from not docked to docked, yet the single call raises
    // the count by one only.
    EXPECT_EQ(count + 2, parent->GetChildren().GetModificationCount());

    // Records the descriptor cannot hold as given read back differently.
    EXPECT_TRUE(child->SetPlacement(0, PositionSpec(ReferenceClient, 0, std::nan("")), SizeSpec(ReferenceSelf, 0, 1)));
    // A "Children" minimum is stored as given, so the call returns false.
    EXPECT_FALSE(child->SetSizeLimits(0, SizeSpec(1, 1, 0, u"Children"), SizeSpec(0, 0, 0)));

    // Without a layout nothing can be stored.
    const RCPtr<TestControl> bare(new TestControl(nullptr, String(u"bare")));
    // Without a layout, every setter fails.
    EXPECT_TRUE(bare->SetPlacement(0, PositionSpec(ReferenceClient, 0, 0), SizeSpec(ReferenceSelf, 0, 1)));
    EXPECT_TRUE(bare->SetSizeLimits(0, SizeSpec(0, 0, 0), SizeSpec(0, 0, 0)));
}

// GetNaturalSize lays the control out with only the minimum rules and the text, then restores the
// records and the rectangle.
TEST_F(Layout, NaturalSizeIsWhatTheMinimumRulesAloneGive)
{
    const RCPtr<TestControl> root = MakeRoot();
    // Client-relative sizes that would fill 1200 across and half of 550 down.
    const RCPtr<TestControl> label = Make(root, u"label", [](LLayoutDescriptor& l) {
        l.XSize = Size(ReferenceClient, 1, 0);
        l.YSize = Size(ReferenceClient, 0.5f, 0);
        // An unnamed minimum of 9, below the text's 17.
        l.YMinSize = Limit(false, 9);
        l.TextOverflowXType = 1;
        l.TextOverflowYType = 1;
    });
    label->AddLook(MakeTextLook(u"abcdefghi abcdefghi", InsetText()));
    label->SelectLook(0);
    label->UpdateLayout();
    // Half of 550 is 275.
    EXPECT_EQ((Rect{0, 0, 1200, 275}), label->GetRect());

    // The text alone: 57 + 4 = 61 by 13 + 4 = 17.
    EXPECT_EQ((PointT<double>{61, 17}), label->GetNaturalSize());
    // The records are back and so is the rectangle.
    EXPECT_EQ(ReferenceClient, label->GetLayout()->XSize.kind);
    EXPECT_EQ(0.5f, label->GetLayout()->YSize.rel);
    // The rectangle is back as well.
    EXPECT_EQ((Rect{0, 0, 1200, 275}), label->GetRect());

    const RCPtr<TestControl> bare(new TestControl(nullptr, String(u"bare")));
    // Without a layout the natural size is 0 x 0.
    EXPECT_EQ((PointT<double>{0, 0}), bare->GetNaturalSize());
}

// Positions in the parent subtract the parent's scroll and add its client origin; positions in the
// window add up along the chain.
TEST_F(Layout, PositionsConvertThroughScrollAndClientOrigins)
{
    const RCPtr<TestControl> root = MakeRoot();
    const RCPtr<TestControl> outer = MakeBox(root, u"outer", 300, 300);
    // Insets of 4 and 6 on the left and top only.
    outer->AddLook(MakeLook(4, 6, 0, 0));
    outer->SelectLook(0);
    // Moving it sizes the new look too.
    outer->SetPlacement(0, PositionSpec(ReferenceClient, 0, 20), SizeSpec(ReferenceSelf, 0, 300));
    // 300 - 4 = 296 and 300 - 6 = 294.
    ASSERT_EQ((Rect{4, 6, 296, 294}), outer->GetLookClientRect(-1));
    // Scrolled by 10 across and 25 down.
    outer->ScrollOffset() = {10, 25};
    // inner sits at (0, 40) in outer's client coordinates.
    const RCPtr<TestControl> inner = MakeBox(outer, u"inner", 50, 50);
    inner->SetPlacement(1, PositionSpec(ReferenceClient, 0, 40), SizeSpec(ReferenceSelf, 0, 50));
    const RCPtr<TestControl> other = MakeBox(root, u"other", 10, 10);
    // x 100.4 is normalised to 100.
    other->SetPlacement(0, PositionSpec(ReferenceClient, 0, 100.4), SizeSpec(ReferenceSelf, 0, 10));

    // Rect position minus scroll plus client origin: (-6, 21).
    EXPECT_EQ((PointT<double>{0 - 10 + 4, 40 - 25 + 6}), inner->GetPositionInParent());
    EXPECT_EQ((PointT<double>{20, 0}), outer->GetPositionInParent());
    // Outer's 20 on x added to inner's (-6, 21) gives (14, 21).
    EXPECT_EQ((PointT<double>{20 - 10 + 4, 40 - 25 + 6}), inner->GetPositionInWindow());
    // The root is at the window's origin.
    EXPECT_EQ((PointT<double>{0, 0}), root->GetPositionInWindow());

    // other lies at x 100 after normalising; inner at (14, 21).
    PointT<double> point{1.5, 2};
    // (1.5, 2) in other is (101.5, 2) in the window, which is (87.5, -19) relative to inner at
    // (14, 21).
    inner->MapPointFrom(other, point);
    EXPECT_EQ((PointT<double>{1.5 + 100 - 14, 2 - 21}), point);
    // Mapping back gives the original point.
    other->MapPointFrom(inner, point);
    EXPECT_EQ((PointT<double>{1.5, 2}), point);
    // With no source control the point is left as it was.
    inner->MapPointFrom(RCPtr<LControl>(), point);
    EXPECT_EQ((PointT<double>{1.5, 2}), point);
}

// Placement and limits are read and written one axis at a time: 0 for x and 1 for y.
TEST(LayoutDescriptor, PlacementAndLimitsTravelPerAxis)
{
    // A fresh descriptor with its default records.
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    LayoutPositionSpec position;
    LayoutSizeSpec size;
    // By default, y is client-relative with a fixed size of 40.
    ASSERT_EQ(S_OK, layout->GetPlacement(1, position, size));
    EXPECT_EQ(ReferenceClient, position.kind);
    EXPECT_EQ(ReferenceSelf, size.kind);
    EXPECT_EQ(40.0, size.abs);

    // The setter form carries the docked flag, name and anchor.
    const LayoutPositionSpec x = PositionSpec(ReferencePositionNamed, 0.5f, 3, true, u"left", 0.25f);
    const LayoutSizeSpec width = SizeSpec(ReferenceSizeNamed, 1, -2, u"left");
    // Writing axis 0 sets XIsDocked from the record and leaves y alone.
    EXPECT_EQ(S_OK, layout->SetPlacement(0, x, width));
    EXPECT_TRUE(layout->XIsDocked);
    EXPECT_FALSE(layout->YIsDocked);
    // Reading back returns the same values, name included.
    ASSERT_EQ(S_OK, layout->GetPlacement(0, position, size));
    EXPECT_EQ(x, position);
    EXPECT_EQ(width, size);
    EXPECT_EQ(String(u"left"), position.name);

    // Axis 2 is rejected.
    EXPECT_EQ(E_INVALIDARG, layout->SetPlacement(2, PositionSpec(0, 0, 9), SizeSpec(0, 0, 9)));
    // So is axis -1, and the outputs keep what they had.
    EXPECT_EQ(E_INVALIDARG, layout->GetPlacement(-1, position, size));
    EXPECT_EQ(x, position) << "nothing read";
    // Limits reject axis 2 as well, and X's minimum stays unnamed.
    EXPECT_EQ(E_INVALIDARG, layout->SetSizeLimits(2, SizeSpec(1, 0, 0), SizeSpec(1, 0, 0)));
    EXPECT_FALSE(layout->XMinSize.named);

    // Kind 1 with a name marks a named limit.
    const LayoutSizeSpec minimum = SizeSpec(1, 1, 4, u"Children");
    const LayoutSizeSpec maximum = SizeSpec(0, 0, 90);
    // The limits for y.
    EXPECT_EQ(S_OK, layout->SetSizeLimits(1, minimum, maximum));
    EXPECT_TRUE(layout->YMinSize.named);
    LayoutSizeSpec lowOut;
    LayoutSizeSpec highOut;
    // The limits read back match as limits, and the minimum keeps kind 1.
    ASSERT_EQ(S_OK, layout->GetSizeLimits(1, lowOut, highOut));
    EXPECT_TRUE(lowOut.EqualsAsLimit(minimum));
    EXPECT_TRUE(highOut.EqualsAsLimit(maximum));
    EXPECT_EQ(1, lowOut.kind);
    // Axis 5 is rejected.
    EXPECT_EQ(E_INVALIDARG, layout->GetSizeLimits(5, lowOut, highOut));

    // A clone is independent.
    const RCPtr<LLayoutDescriptor> copy = layout->Clone();
    copy->XPosition.abs = 99;
    EXPECT_EQ(3, layout->XPosition.abs);
    // The copy also has the y maximum of 90 set before.
    EXPECT_EQ(90, copy->YMaxSize.abs);
}

// Names count in equality only where the kind uses them, and then case by case.
TEST(LayoutDescriptor, NamesCountOnlyForNamedRecords)
{
    // Two records and whether == must hold.
    struct PositionCase {
        LayoutPositionSpec a;
        LayoutPositionSpec b;
        bool equal;
    };
    // Client-relative positions ignore the name; named ones compare it, with "x" and "X" counted
    // as different. The docked flag, the anchor, rel and the kind all count.
    const PositionCase positions[] = {
        {PositionSpec(ReferenceClient, 0, 1, false, u"x"), PositionSpec(ReferenceClient, 0, 1, false, u"y"), true},
        {PositionSpec(ReferencePositionNamed, 0, 1, false, u"x"), PositionSpec(ReferencePositionNamed, 0, 1, false, u"y"),
         false},
        {PositionSpec(ReferencePositionNamed, 0, 1, false, u"x"), PositionSpec(ReferencePositionNamed, 0, 1, false, u"X"),
         false},
        {PositionSpec(ReferenceClient, 0, 1, false), PositionSpec(ReferenceClient, 0, 1, true), false},
        {PositionSpec(ReferenceClient, 0, 1, false, u"", 0), PositionSpec(ReferenceClient, 0, 1, false, u"", 1), false},
        {PositionSpec(ReferenceClient, 0.5f, 1), PositionSpec(ReferenceClient, 0.25f, 1), false},
        {PositionSpec(ReferenceClient, 0, 1), PositionSpec(ReferenceParent, 0, 1), false},
    };
    // The kind and abs in the message identify the case.
    for (const PositionCase& c : positions)
        EXPECT_EQ(c.equal, c.a == c.b) << c.a.kind << " " << c.a.abs;

    // For sizes, EqualsAsLimit is checked separately from ==.
    struct SizeCase {
        LayoutSizeSpec a;
        LayoutSizeSpec b;
        bool equal;
        bool equalAsLimit;
    };
    // Under ==, ReferenceSelf ignores the name and ReferenceSizeNamed compares it. As limits, kind
    // 0 ignores the name, while kind 1 and ReferenceSelf compare it, so two Self records with
    // different names are equal but differ as limits.
    const SizeCase sizes[] = {
        {SizeSpec(ReferenceSelf, 0, 5, u"x"), SizeSpec(ReferenceSelf, 0, 5, u"y"), true, false},
        {SizeSpec(ReferenceSizeNamed, 0, 5, u"x"), SizeSpec(ReferenceSizeNamed, 0, 5, u"y"), false, false},
        {SizeSpec(0, 0, 5, u"x"), SizeSpec(0, 0, 5, u"y"), true, true},
        {SizeSpec(1, 0, 5, u"x"), SizeSpec(1, 0, 5, u"x"), true, true},
        {SizeSpec(1, 0, 5, u"x"), SizeSpec(1, 0, 6, u"x"), false, false},
        {SizeSpec(1, 0.5f, 5), SizeSpec(1, 0.25f, 5), false, false},
        {SizeSpec(0, 0, 5), SizeSpec(1, 0, 5), false, false},
    };
    // Both comparisons are checked for each pair.
    for (const SizeCase& c : sizes) {
        EXPECT_EQ(c.equal, c.a == c.b) << c.a.kind << " " << c.a.abs;
        EXPECT_EQ(c.equalAsLimit, c.a.EqualsAsLimit(c.b)) << c.a.kind << " " << c.a.abs;
    }
}

// RenameReference rewrites exact, case-sensitive name matches in the position and size records
// only.
TEST(LayoutDescriptor, RenameReferenceTouchesPositionsAndSizesOnly)
{
    // A fresh descriptor.
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    layout->XPosition.name = String(u"old");
    layout->YSize.name = String(u"old");
    // "Old" differs in case, so it is not renamed.
    layout->YPosition.name = String(u"Old");
    // Limit names are left alone.
    layout->XMinSize.name = String(u"old");
    layout->YMaxSize.name = String(u"old");

    // At least one name matched, so S_OK.
    EXPECT_EQ(S_OK, layout->RenameReference(String(u"old"), String(u"new")));
    EXPECT_EQ(String(u"new"), layout->XPosition.name);
    EXPECT_EQ(String(u"new"), layout->YSize.name);
    // The case-mismatched name stays.
    EXPECT_EQ(String(u"Old"), layout->YPosition.name);
    // The record that had no name stays empty.
    EXPECT_EQ(String(u""), layout->XSize.name);
    EXPECT_EQ(String(u"old"), layout->XMinSize.name);
    EXPECT_EQ(String(u"old"), layout->YMaxSize.name);
    // Nothing left to rename, so the result is 1.
    EXPECT_EQ(1, layout->RenameReference(String(u"old"), String(u"new")));
}

} // namespace
} // namespace VQ::Testing
